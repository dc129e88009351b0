/*
 * Reads scripted test cases for a server and checks a run of the server against them.
 * split_sections cuts a file into named cases. parse_case turns each case's lines into input steps
 * and expected output frames, expanding {{page:…}}, {{completion}} and {{initialize}} from
 * CaseTexts. A run of consecutive sends forms one step, and each step records how many
 * expectations came before it. run_case feeds the steps to run_server and lists every difference.
 * updated_case_text uses the same step boundaries (slots_of) to put the frames a run actually
 * wrote back in place of stale expectations, turning known texts back into placeholder names.
 */
#include "kit/cases.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "kit/wire.h"

namespace tarnu::kit {
namespace {

// Opened in binary mode so that carriage returns and bytes come through untouched. A file that
// cannot be opened throws invalid_argument.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removes every line feed, not just the last one, so a completion reply spread over many lines
// becomes a single frame body.
std::string completion_text(const CaseTexts& texts) {
  std::string text = read_file(texts.completion);
  std::erase(text, '\n');
  return text;
}

// Only the line feeds at the end are dropped; those inside the text stay.
std::string initialize_text(const CaseTexts& texts) {
  std::string text = read_file(texts.initialize);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Placeholders that are not known names are copied with their braces. For "a{{x}}b", "a{{x}}" is
// appended and then "b". A "{{" that has no "}}" after it ends the scan, and the rest of the text
// is copied as it is.
std::string expand(const std::string& text, const CaseTexts& texts) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const auto open = text.find("{{", at);
    if (open == std::string::npos) break;
    const auto close = text.find("}}", open + 2);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 2, close - open - 2);
    std::string value;
    if (name.starts_with("page:")) {
      // A page goes in as a JSON string literal, quoted and escaped, so that it can stand inside a
      // JSON body.
      value = json_string(read_file(texts.pages / (name.substr(5) + ".md")));
    } else if (name == "completion") {
      value = completion_text(texts);
    } else if (name == "initialize") {
      value = initialize_text(texts);
    } else {
      out.append(text, at, close + 2 - at);  // not a placeholder: text such as "{{" in a document
      at = close + 2;
      continue;
    }
    // The text before the placeholder is added only here. The unknown-name branch has already
    // copied it together with the braces.
    out.append(text, at, open - at);
    out += value;
    at = close + 2;
  }
  out.append(text, at);
  return out;
}

// Resolves \\, \r, \n, \t and \xHH, and throws on any other escape. A backslash as the last
// character reads as '\0', so it too throws as an unknown escape.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    const char c = i + 1 < text.size() ? text[++i] : '\0';
    switch (c) {
      case '\\': out += '\\'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Near the end of the text, substr yields fewer than two characters, and the size check
        // refuses this.
        const std::string digits = text.substr(i + 1, 2);
        if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[1])))
          throw std::invalid_argument("\\x needs two hexadecimal digits");
        // Two hex digits make one byte: "\x41" gives 65, the letter A. The i += 2 below then skips
        // both digits.
        out += static_cast<char>(std::stoi(digits, nullptr, 16));
        i += 2;
        break;
      }
      default: throw std::invalid_argument(std::string("unknown escape \\") + c);
    }
  }
  return out;
}

// The end of the first empty line (a line feed, an optional carriage return, a line feed), or npos.
std::size_t header_end(const std::string& data) {
  // Each line feed may have a carriage return before it. For "a\r\n\r\nb", at i=1 j moves over
  // "\r\n" and then over the second "\r\n", and the function returns 5, the index of 'b'.
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::size_t j = i;
    if (data[j] == '\r' && j + 1 < data.size() && data[j + 1] == '\n') ++j;
    if (data[j] != '\n') continue;
    ++j;
    if (j < data.size() && data[j] == '\r' && j + 1 < data.size() && data[j + 1] == '\n') ++j;
    if (j < data.size() && data[j] == '\n') return j + 1;
  }
  return std::string::npos;
}

// Raw bytes: escapes resolved, and {len} in the header section replaced by the length of the body after it.
std::string raw_bytes(const std::string& text) {
  std::string data = unescape(text);
  const std::size_t end = header_end(data);
  // With no empty line the whole text is header and the body length is 0. Example:
  // "Content-Length: {len}\r\n\r\n{}" becomes "Content-Length: 2" followed by the blank line and
  // "{}".
  const std::size_t body = end == std::string::npos ? 0 : data.size() - end;
  std::string header = data.substr(0, end == std::string::npos ? data.size() : end);
  for (auto at = header.find("{len}"); at != std::string::npos; at = header.find("{len}", at))
    header.replace(at, 5, std::to_string(body));
  return header + (end == std::string::npos ? std::string() : data.substr(end));
}

// A 500-byte text becomes its first 300 bytes followed by "...(500 bytes)".
std::string shorten(const std::string& text, std::size_t limit = 300) {
  return text.size() <= limit ? text : text.substr(0, limit) + "...(" + std::to_string(text.size()) + " bytes)";
}

// Where two bodies part, with a little of each around that place.
std::string difference(const std::string& expected, const std::string& written) {
  // When one body is a prefix of the other, they part at the length of the shorter one.
  const auto mismatch = std::ranges::mismatch(expected, written);
  const auto at = static_cast<std::size_t>(mismatch.in1 - expected.begin());
  // The window starts 60 bytes before the difference and shows 160 bytes. Clamping with min keeps
  // substr in range for the shorter text.
  const std::size_t from = at > 60 ? at - 60 : 0;
  auto around = [&](const std::string& text) { return "..." + text.substr(std::min(from, text.size()), 160); };
  // Bodies that are short together, at most 600 bytes, are shown whole rather than as windows.
  if (expected.size() + written.size() <= 600) return "\n  expected: " + expected + "\n  written:  " + written;
  return "\n  they part at byte " + std::to_string(at) + "\n  expected: " + around(expected) +
         "\n  written:  " + around(written);
}

// The slot of each expectation: expectations after the n-th part of the input (0 before any).
struct Slots {
  std::vector<std::size_t> of_line;  // per line; meaningful for expectations
  std::vector<std::size_t> anchor;   // per slot: the line after which its expectations go when it has none
};

// Sends, raw or framed, share a slot until an expectation comes between them. A close always opens
// a new slot. This mirrors how parse_case starts its steps, so slot k is step k-1. Example: send,
// send, expect, send, close gives of_line [1,1,1,2,3] and anchors [0,2,4,5].
Slots slots_of(const Case& c) {
  Slots slots;
  slots.anchor.push_back(0);
  std::size_t slot = 0;
  bool in_sends = false;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const auto kind = c.lines[i].kind;
    if (kind == CaseLine::Kind::send || kind == CaseLine::Kind::close) {
      if (!in_sends || kind == CaseLine::Kind::close) {
        ++slot;
        slots.anchor.push_back(i + 1);
      } else {
        // A further send in the same run moves the anchor past itself, so new expectations go
        // after the last send of the run.
        slots.anchor.back() = i + 1;
      }
      in_sends = kind == CaseLine::Kind::send;
    } else if (kind == CaseLine::Kind::expect) {
      in_sends = false;
    }
    slots.of_line.push_back(slot);
  }
  // After the end that the case implies, when it names none: what the server wrote after its input ended.
  if (slots.anchor.size() < c.steps.size() + 1) slots.anchor.push_back(c.lines.size());
  return slots;
}

}  // namespace

// Text before the first "=== " line goes into an unnamed first section. Each header keeps its own
// line in its section's text, which parse_case skips. Its name loses the trailing newline,
// carriage return and spaces.
std::vector<CaseSection> split_sections(const std::string& file_text) {
  std::vector<CaseSection> sections(1);
  std::size_t at = 0;
  while (at < file_text.size()) {
    auto end = file_text.find('\n', at);
    end = end == std::string::npos ? file_text.size() : end + 1;
    const std::string_view line(file_text.data() + at, end - at);
    if (line.starts_with("=== ")) {
      std::string name(line.substr(4));
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
      sections.push_back({name, ""});
    }
    sections.back().text += line;
    at = end;
  }
  return sections;
}

Case parse_case(const std::string& text, const CaseTexts& texts) {
  Case c;
  bool in_sends = false;
  bool closed = false;
  std::istringstream lines(text);
  std::size_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    CaseLine parsed{CaseLine::Kind::other, line, {}};
    const auto first = line.find_first_not_of(" \t");
    const std::string stripped = first == std::string::npos ? std::string() : line.substr(first);
    try {
      // These lines are kept with the kind other so that updated_case_text can write them back
      // unchanged.
      if (stripped.empty() || stripped.starts_with('#') || line.starts_with("=== ")) {
        // a comment, an empty line, or the name of the case
      } else if (stripped == "-- close" || stripped == "-- ends") {
        if (closed || c.ends_by_itself) throw std::invalid_argument("the input has already ended");
        if (stripped == "-- close") {
          parsed.kind = CaseLine::Kind::close;
          // A close is a step of its own with no input. It records how many expectations come
          // before it.
          c.steps.push_back({"", c.expected.size()});
          closed = true;
        } else {
          parsed.kind = CaseLine::Kind::ends;
          // An end adds no step: the server is expected to stop by itself, and nothing may follow.
          c.ends_by_itself = true;
        }
        in_sends = false;
      } else if (stripped.size() >= 3 && stripped[2] == ' ' &&
                 (stripped.starts_with("->") || stripped.starts_with("=>") || stripped.starts_with("<-"))) {
        const std::string content = expand(stripped.substr(3), texts);
        if (stripped.starts_with("<-")) {
          if (c.ends_by_itself) throw std::invalid_argument("nothing can be written after the server ended");
          parsed.kind = CaseLine::Kind::expect;
          parsed.content = content;
          c.expected.push_back(content);
          in_sends = false;
        } else {
          if (closed || c.ends_by_itself) throw std::invalid_argument("nothing can be sent after the input ended");
          parsed.kind = CaseLine::Kind::send;
          // "->" content is framed by frame(). "=>" content is sent as raw bytes with its escapes
          // and {len} resolved.
          parsed.content = stripped.starts_with("->") ? frame(content) : raw_bytes(content);
          // Only the first send of a run opens a step. Later sends add their bytes to the same
          // step's input.
          if (!in_sends) {
            c.steps.push_back({"", c.expected.size()});
          }
          c.steps.back().input += parsed.content;
          in_sends = true;
        }
      } else {
        throw std::invalid_argument("cannot read the line");
      }
    } catch (const std::invalid_argument& e) {
      // The line number and the start of the line are added to the message before it is thrown
      // again.
      throw std::invalid_argument("line " + std::to_string(number) + ": " + e.what() + ": " + shorten(line, 120));
    }
    c.lines.push_back(std::move(parsed));
  }
  // With no close and no end named, a final empty step is added, and slots_of adds its anchor to
  // match.
  if (!closed && !c.ends_by_itself) {
    // The editor closes its side once every answer has come.
    c.steps.push_back({"", c.expected.size()});
  }
  return c;
}

CaseOutcome run_case(const Case& c, std::size_t max_read) {
  RunOptions options;
  options.source.max_read = max_read;
  // The input is ended after the steps unless the case expects the server to end on its own.
  options.source.end_after_steps = !c.ends_by_itself;
  CaseOutcome outcome{run_server(c.steps, options), {}};
  const RunResult& run = outcome.run;
  auto& problems = outcome.problems;
  // run.fault is an exception_ptr. It is thrown again here only to read its message.
  if (run.fault) {
    try {
      std::rethrow_exception(run.fault);
    } catch (const std::exception& e) {
      problems.push_back(std::string("the connection ended with an exception: ") + e.what());
    } catch (...) {
      problems.push_back("the connection ended with an exception");
    }
  }
  if (!run.ended) {
    problems.push_back(c.ends_by_itself ? "the server did not end by itself"
                                        : "the connection did not end (the input waits for a message never written)");
  }
  // A malformed output and a frame left unfinished are reported as separate problems.
  if (run.malformed)
    problems.push_back("the output is not a sequence of frames: " + shorten(run.partial));
  else if (!run.partial.empty())
    problems.push_back("the output ends inside a frame: " + shorten(run.partial));
  // The loop goes up to the longer of the two lists, so both missing frames and unexpected frames
  // are reported. Messages are numbered from 1.
  const std::size_t count = std::max(c.expected.size(), run.frames.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string label = "message " + std::to_string(i + 1) + ": ";
    if (i >= run.frames.size()) {
      problems.push_back(label + "never written; expected " + shorten(c.expected[i]));
    } else if (i >= c.expected.size()) {
      problems.push_back(label + "not expected: " + shorten(run.frames[i]));
    } else if (run.frames[i] != c.expected[i]) {
      problems.push_back(label + "differs" + difference(c.expected[i], run.frames[i]));
    }
  }
  return outcome;
}

// Runs the server with settle_between_steps and the default read size, and returns the raw run for
// updated_case_text.
RunResult run_case_settled(const Case& c) {
  RunOptions options;
  options.source.end_after_steps = !c.ends_by_itself;
  options.settle_between_steps = true;
  return run_server(c.steps, options);
}

std::string updated_case_text(const Case& c, const RunResult& run, const CaseTexts& texts) {
  // Texts that cases name rather than paste, longest first so that no name swallows part of a longer text.
  std::vector<std::pair<std::string, std::string>> names{{completion_text(texts), "{{completion}}"},
                                                         {initialize_text(texts), "{{initialize}}"}};
  // Pages are listed as JSON string literals because expand inserts them that way. The whole
  // quoted literal is what appears in the frames.
  for (const auto& entry : std::filesystem::directory_iterator(texts.pages)) {
    if (entry.path().extension() == ".md")
      names.emplace_back(json_string(read_file(entry.path())), "{{page:" + entry.path().stem().string() + "}}");
  }
  // Sorted longest first, so a short text that happens to occur inside a longer one cannot replace
  // part of it first.
  std::ranges::sort(names, [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  auto named = [&](std::string body) {
    for (const auto& [value, name] : names)
      for (auto at = body.find(value); at != std::string::npos; at = body.find(value, at + name.size()))
        body.replace(at, value.size(), name);
    return "<- " + body;
  };

  const Slots slots = slots_of(c);
  const std::size_t slot_count = slots.anchor.size();
  // Slot 0 comes before any input, so no frames come before it. When the run recorded fewer steps
  // than there are slots, all frames count as written before the slot.
  auto frames_before = [&](std::size_t slot) {  // frames written before the slot's part of the input
    if (slot == 0) return std::size_t{0};
    return slot - 1 < run.frames_at_steps.size() ? std::min(run.frames_at_steps[slot - 1], run.frames.size())
                                                 : run.frames.size();
  };
  std::vector<std::vector<std::string>> written(slot_count);
  for (std::size_t slot = 0; slot < slot_count; ++slot) {
    const std::size_t from = frames_before(slot);
    const std::size_t to = slot + 1 < slot_count ? frames_before(slot + 1) : run.frames.size();
    // Using max(from, to) leaves the slot empty when the clamped counts put `to` below `from`.
    for (std::size_t i = from; i < std::max(from, to); ++i) written[slot].push_back(run.frames[i]);
  }

  // Per line, what it becomes; expectations of a slot that changed are replaced at the first of them.
  std::vector<std::vector<std::string>> before_line(c.lines.size() + 1);
  std::vector<bool> keep(c.lines.size(), true);
  for (std::size_t slot = 0; slot < slot_count; ++slot) {
    std::vector<std::size_t> old;
    std::vector<std::string> old_bodies;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      if (c.lines[i].kind == CaseLine::Kind::expect && slots.of_line[i] == slot) {
        old.push_back(i);
        old_bodies.push_back(c.lines[i].content);
      }
    }
    // A slot whose frames match its old expectations exactly keeps its lines untouched.
    if (old_bodies == written[slot]) continue;
    for (auto i : old) keep[i] = false;
    // The new expectations take the place of the first old one. When the slot had none, they go at
    // its anchor, after the last send of the run.
    auto& place = before_line[old.empty() ? std::min(slots.anchor[slot], c.lines.size()) : old.front()];
    for (const auto& body : written[slot]) place.push_back(named(body));
  }
  std::string text;
  // The loop runs to lines.size() inclusive, so expectations anchored after the last line are
  // written too.
  for (std::size_t i = 0; i <= c.lines.size(); ++i) {
    for (const auto& line : before_line[i]) text += line + "\n";
    if (i < c.lines.size() && keep[i]) text += c.lines[i].text + "\n";
  }
  return text;
}

}  // namespace tarnu::kit
