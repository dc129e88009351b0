// Finding a definition in the document's lines and laying out its page.
#include "hover/user_symbols.h"

#include <cstring>
#include <vector>

#include "document/definition_line.h"
#include "document/lines.h"
#include "hover/doc_comment.h"
#include "support/unicode.h"

namespace tarnu::hover {
namespace {

using document::defined_name;
using document::Lines;
using document::trim_line;

constexpr std::size_t kShownBodyLines = 10;

bool declares(std::string_view trimmed, std::string_view keyword, char delimiter, std::string_view word) {
  return defined_name(trimmed, keyword, delimiter) == word;
}

// Goes through the braces of `text` from `depth` on; true as soon as the depth comes down to 0, which
// closes the function whatever follows on that line.
bool closes_body(std::string_view text, int& depth) {
  for (const char c : text) {
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return true;
    }
  }
  return false;
}

void append_line(std::string& page, std::string_view line) {
  page += line;
  page += '\n';
}

void append_heading(std::string& page, std::string_view word, std::string_view kind) {
  page += "# `";
  page += word;
  page += "` - ";
  page += kind;
  page += "\n\n";
}

void append_documentation(std::string& page, const std::vector<std::string_view>& comment) {
  if (comment.empty()) {
    return;
  }
  page += "## Documentation\n";
  for (const std::string_view line : comment) {
    if (const std::string_view text = strip_comment_marker(line); !text.empty()) {
      append_line(page, text);
    }
  }
  page += '\n';
}

// The page of the constant defined by the trimmed line `trimmed`, which begins at byte `line_start`.
std::string constant_page_of_line(std::string_view text, std::size_t line_start, std::string_view trimmed,
                                  std::string_view word) {
  std::string page;
  append_heading(page, word, "User-Defined Constant");
  append_documentation(page, collect_doc_comment(text, line_start));
  page += "## Definition\n```simplicity\n";
  append_line(page, trimmed);
  page += "```\n";
  return page;
}

}  // namespace

// The page of the function whose definition line begins at byte `line_start` of `text`.
std::string function_page(std::string_view text, std::size_t line_start, std::string_view word) {
  const std::vector<std::string_view> comment = collect_doc_comment(text, line_start);
  Lines lines(text.substr(line_start));
  std::optional<std::string_view> line = lines.next();

  // A signature may run over several lines; it ends with the line that opens the body. Without such a line it
  // takes the rest of the document and there is no body.
  std::string signature;
  std::optional<std::string_view> opening;
  for (; line; line = lines.next()) {
    const std::string_view trimmed = trim_line(*line);
    signature += trimmed;
    if (trimmed.find('{') != std::string_view::npos) {
      opening = trimmed;
      break;
    }
    signature += ' ';
  }

  // The braces after the opening "{" on its own line count, so a function written on one line has no body
  // and one that opens a block there starts deeper. Only ten lines are shown, so the scan stops at the
  // eleventh: it is enough to know that there is more.
  std::vector<std::string_view> shown;
  bool more = false;
  if (int depth = 0; opening && !closes_body(opening->substr(opening->find('{')), depth)) {
    for (line = lines.next(); line && !closes_body(*line, depth); line = lines.next()) {
      if (shown.size() == kShownBodyLines) {
        more = true;
        break;
      }
      shown.push_back(*line);
    }
  }

  std::string page;
  append_heading(page, word, "User-Defined Function");
  append_documentation(page, comment);
  page += "## Signature\n```simplicity\n";
  append_line(page, signature);
  page += "```\n\n";
  if (!shown.empty()) {
    page += "## Implementation\n```simplicity\n";
    for (const std::string_view body_line : shown) {
      append_line(page, body_line);
    }
    if (more) {
      page += "  // ... rest of function\n";
    }
    page += "```\n";
  }
  return page;
}

std::string constant_page(std::string_view text, std::size_t line_start, std::string_view word) {
  Lines lines(text.substr(line_start));
  return constant_page_of_line(text, line_start, trim_line(lines.next().value_or(std::string_view())), word);
}

// The reference scans: every line trimmed as a whole, by code point.

std::optional<std::string> find_user_function(std::string_view text, std::string_view word) {
  Lines lines(text);
  for (auto line = lines.next(); line; line = lines.next()) {
    if (declares(support::trim_white_space(*line), "fn ", '(', word)) return function_page(text, lines.start(), word);
  }
  return std::nullopt;
}

std::optional<std::string> find_user_constant(std::string_view text, std::string_view word) {
  Lines lines(text);
  for (auto line = lines.next(); line; line = lines.next()) {
    const std::string_view trimmed = support::trim_white_space(*line);
    if (declares(trimmed, "const ", ':', word)) return constant_page_of_line(text, lines.start(), trimmed, word);
  }
  return std::nullopt;
}

// The fast search. A line can only define `word` if it holds it, so the lines looked at are those where the
// word occurs, found by a substring search that runs far faster than the lines can be walked; each such
// line is then judged as a whole, as the reference scans judge it. The first function wins, else the first
// constant, as there.
std::optional<std::string> find_user_definition(std::string_view text, std::string_view word) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t constant_start = std::string_view::npos;
  std::string_view constant_line;
  std::size_t from = 0;  // where the lines not yet judged begin
  while (from < size) {
    // memmem rather than std::string_view::find, which calls memchr at every occurrence of the word's first
    // letter: a common one makes that a call every few bytes.
    const void* found = ::memmem(data + from, size - from, word.data(), word.size());
    if (found == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    const std::size_t before = at > from ? text.rfind('\n', at - 1) : std::string_view::npos;
    const std::size_t start = before == std::string_view::npos || before < from ? from : before + 1;
    const auto* feed = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
    std::size_t end = feed ? static_cast<std::size_t>(feed - data) : size;
    from = feed ? end + 1 : size;
    if (feed && end > start && data[end - 1] == '\r') --end;
    const std::string_view trimmed = trim_line(text.substr(start, end - start));
    if (declares(trimmed, "fn ", '(', word)) return function_page(text, start, word);
    if (constant_start == std::string_view::npos && declares(trimmed, "const ", ':', word)) {
      constant_start = start;
      constant_line = trimmed;
    }
  }
  if (constant_start != std::string_view::npos) {
    return constant_page_of_line(text, constant_start, constant_line, word);
  }
  return std::nullopt;
}

}  // namespace tarnu::hover
