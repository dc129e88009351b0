// Answers kept between versions of a document and written again only where the text changed must read the
// same as those written from scratch: after every edit of a chain of random edits, each answer for the edited
// document is compared with the answer for a document opened with the same text.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/run_server.h"
#include "kit/wire.h"

namespace {

using namespace tarnu::kit;

std::string read_example(const std::string& name) {
  std::ifstream in(std::string(TARNU_SOURCE_DIR) + "/examples/" + name + ".simf", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The range of the tokens makes them without writing them all: the next full answer is written from them.
const char* const kMethods[] = {"textDocument/documentSymbol", "textDocument/foldingRange",
                                "textDocument/semanticTokens/full", "textDocument/semanticTokens/range"};

std::string request(int id, const char* method, const std::string& uri) {
  const std::string range = std::string(method).ends_with("range")
                                ? R"(,"range":{"start":{"line":2,"character":0},"end":{"line":9,"character":0}})"
                                : "";
  return frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
               R"(","params":{"textDocument":{"uri":")" + uri + R"("})" + range + "}}");
}

std::string notification(const char* method, const std::string& params) {
  return frame(R"({"jsonrpc":"2.0","method":")" + std::string(method) + R"(","params":)" + params + "}");
}

std::string opened(const std::string& uri, const std::string& text) {
  return notification("textDocument/didOpen", R"({"textDocument":{"uri":")" + uri +
                                                  R"(","languageId":"simplicity","version":1,"text":)" +
                                                  json_string(text) + "}}");
}

// The results of the replies, by id.
std::map<int, std::string> results(const std::vector<std::string>& frames) {
  const std::string prefix = R"({"jsonrpc":"2.0","result":)";
  std::map<int, std::string> out;
  for (const auto& body : frames) {
    const auto id_at = body.rfind(R"(,"id":)");
    if (!body.starts_with(prefix) || id_at == std::string::npos) continue;
    out[std::stoi(body.substr(id_at + 6))] = body.substr(prefix.size(), id_at - prefix.size());
  }
  return out;
}

// Opens `versions[0]`, then changes it to each later version; after each change every method (or, taking
// turns, one of them) is asked of the edited document and of one opened with the same text.
void expect_same_as_from_scratch(const std::string& capabilities, const std::vector<std::string>& versions,
                                 const std::string& name, bool in_turn = false) {
  std::vector<Step> steps;
  steps.push_back({frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":)" + capabilities +
                         R"(,"initializationOptions":{"features":["symbols","folding","semanticTokens"]}}})"),
                   0});
  steps.push_back({notification("initialized", "{}") + opened("file:///edited.simf", versions[0]), 0});
  int id = 1;
  std::vector<std::pair<int, int>> pairs;  // (edited, from scratch)
  for (std::size_t version = 1; version < versions.size(); ++version) {
    const std::string& text = versions[version];
    std::string input =
        notification("textDocument/didChange", R"({"textDocument":{"uri":"file:///edited.simf","version":)" +
                                                   std::to_string(version + 1) + R"(},"contentChanges":[{"text":)" +
                                                   json_string(text) + "}]}");
    const std::string fresh = "file:///fresh" + std::to_string(version) + ".simf";
    input += opened(fresh, text);
    for (std::size_t m = 0; m < std::size(kMethods); ++m) {
      // In turn: the outline, the folds and all tokens, with the range of tokens alongside the folds.
      const std::size_t turn = version % 3;
      if (!in_turn || m == turn || (m == 3 && turn == 1)) {
        input += request(id, kMethods[m], "file:///edited.simf") + request(id + 1, kMethods[m], fresh);
        pairs.emplace_back(id, id + 1);
      }
      id += 2;
    }
    input += notification("textDocument/didClose", R"({"textDocument":{"uri":")" + fresh + R"("}})");
    steps.push_back({std::move(input), 0});
  }
  RunOptions options;
  options.settle_between_steps = true;
  const RunResult run = run_server(steps, options);
  const auto replies = results(run.frames);
  for (const auto& [edited, fresh] : pairs) {
    ASSERT_TRUE(replies.contains(edited) && replies.contains(fresh)) << name << ", request " << edited;
    ASSERT_EQ(replies.at(edited), replies.at(fresh)) << name << ", " << kMethods[(edited - 1) / 2 % std::size(kMethods)]
                                                     << ", version " << 1 + (edited - 1) / (2 * std::size(kMethods));
  }
}

// The diagnostics array of each textDocument/publishDiagnostics frame, by the document's URI, written as if
// the document were `as_uri`.
std::map<std::string, std::vector<std::string>> published(const std::vector<std::string>& frames,
                                                          const std::string& as_uri) {
  std::map<std::string, std::vector<std::string>> out;
  const std::string prefix = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":)";
  for (const auto& body : frames) {
    if (!body.starts_with(prefix)) continue;
    const auto uri_at = body.rfind(R"(,"uri":")");
    const auto uri_end = body.find('"', uri_at + 8);
    const std::string uri = body.substr(uri_at + 8, uri_end - uri_at - 8);
    std::string diagnostics = body.substr(prefix.size(), uri_at - prefix.size());
    for (auto at = diagnostics.find(uri); at != std::string::npos; at = diagnostics.find(uri, at + as_uri.size())) {
      diagnostics.replace(at, uri.size(), as_uri);
    }
    out[uri].push_back(std::move(diagnostics));
  }
  return out;
}

// Diagnostics sent for each version of an edited document, many of them as written for the version before,
// read as those of a document opened with the same text.
void expect_same_diagnostics_as_from_scratch(const std::vector<std::string>& versions, const std::string& name) {
  const std::string edited = "file:///edited.simf";
  std::vector<Step> steps;
  steps.push_back({frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{},)"
                         R"("initializationOptions":{"features":["diagnostics"]}}})"),
                   0});
  steps.push_back({notification("initialized", "{}") + opened(edited, versions[0]), 0});
  for (std::size_t version = 1; version < versions.size(); ++version) {
    std::string input;
    if (version > 1) {
      const std::string before = "file:///fresh" + std::to_string(version - 1) + ".simf";
      input += notification("textDocument/didClose", R"({"textDocument":{"uri":")" + before + R"("}})");
    }
    input += notification("textDocument/didChange",
                          R"({"textDocument":{"uri":")" + edited + R"(","version":)" + std::to_string(version + 1) +
                              R"(},"contentChanges":[{"text":)" + json_string(versions[version]) + "}]}");
    input += opened("file:///fresh" + std::to_string(version) + ".simf", versions[version]);
    steps.push_back({std::move(input), 0});
  }
  RunOptions options;
  options.settle_between_steps = true;
  const auto sent = published(run_server(steps, options).frames, edited);
  ASSERT_EQ(sent.at(edited).size(), versions.size()) << name;
  for (std::size_t version = 1; version < versions.size(); ++version) {
    const std::string fresh = "file:///fresh" + std::to_string(version) + ".simf";
    ASSERT_TRUE(sent.contains(fresh)) << name << ", version " << version;
    ASSERT_EQ(sent.at(edited)[version], sent.at(fresh).front()) << name << ", version " << version;
  }
}

// Chains of random edits of the examples, each cut at character boundaries (a text that is not UTF-8 is not
// a document).
std::vector<std::string> randomly_edited(const std::string& name, std::mt19937& random) {
  const std::string pieces[] = {"x",          " ",         "\n",
                                "}",          "{",         "(",
                                ")",          ";",         "fn ",
                                "\nfn f() {", "mod m {",   "/*",
                                "*/",         "//",        "///",
                                "let a = ",   "match x {", "\r\n",
                                "\r",         "\xC3\xA9",  "\xF0\x9F\x98\x80",
                                "0x1",        "jet::",     "const C: u8 = 1;\n"};
  std::vector<std::string> versions{read_example(name)};
  for (int step = 0; step < 120; ++step) {
    std::string text = versions.back();
    auto boundary = [&](std::size_t at) {
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
      return at;
    };
    const std::size_t at = boundary(random() % (text.size() + 1));
    const std::size_t end = boundary(std::min<std::size_t>(at + (random() % 4 == 0 ? random() % 12 : 0), text.size()));
    text.replace(at, end - at, random() % 5 == 0 ? "" : pieces[random() % std::size(pieces)]);
    versions.push_back(std::move(text));
  }
  return versions;
}

const char* const kExamples[] = {"escrow", "hash_time_lock", "multisig_2_of_3", "pay_to_public_key"};

void expect_same_after_random_edits(const std::string& capabilities, bool in_turn = false) {
  std::mt19937 random(11);
  for (const char* name : kExamples) {
    expect_same_as_from_scratch(capabilities, randomly_edited(name, random), name, in_turn);
  }
}

const char* const kHierarchical = R"({"textDocument":{"documentSymbol":{"hierarchicalDocumentSymbolSupport":true}}})";

// Edits of the comments between items, which change no line: typing, a run of line comments cut from the
// doc comments after it, and joined again; and of an item with another after it on its line.
TEST(WrittenAnswersTest, SameAsFromScratchAfterEditsBetweenItems) {
  const std::string text =
      "// one\n// two\nfn a() {\n    let x: u8 = 1; // trailing\n}\n\n// three\n/// doc of b\n/// more\n"
      "fn b(p: u8) -> u8 {\n    // inside one\n    // inside two\n    p\n}\n/* block\n   comment */\n"
      "const C: (u8,\n          u8) = (1, 2);\nfn c() {} fn d() {}\nfn e() {\n}\n"
      "fn g() { let a_rather_long_name_here: u8 = 1; } fn h() {\n}\nfn i() {}\n";
  std::vector<std::string> versions{text};
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string next = versions.back();
    next.replace(next.find(from), from.size(), to);
    versions.push_back(std::move(next));
  };
  edit("// three", "// three x");
  edit("// three x", "/* three */");  // the run no longer reaches the doc comments: they are one of their own
  edit("/* three */", "// three");
  edit("// inside one", "// inside 1");
  edit("// two", "let");  // a stray keyword before the first item
  edit("let", "// two");
  edit("\n}\n/* block", "\n} /* block");
  edit("fn c() {}", "fn c() { }");  // an item moved on the line of the edit, and the next ones after it
  edit("fn c() { }", "fn c() {\n}");
  // More deleted before an item on the same line than there is after its start: it moves back past where
  // the next line started before.
  edit("a_rather_long_name_here", "x");
  // A long comment typed between items moves all those after it; then a line added right before one of them
  // moves it a line down: where each starts must have moved with the first edit.
  edit("// three", "// three" + std::string(200, 'x'));
  edit("*/\nconst C", "*/\n\nconst C");
  expect_same_as_from_scratch(kHierarchical, versions, "between items");
}

TEST(WrittenAnswersTest, SameAsFromScratchAfterRandomEdits) { expect_same_after_random_edits(kHierarchical); }

TEST(WrittenAnswersTest, SameAsFromScratchAfterRandomEditsInUtf8WithMultilineTokensAndLineFolds) {
  expect_same_after_random_edits(
      R"({"general":{"positionEncodings":["utf-8"]},"textDocument":{"documentSymbol":)"
      R"({"hierarchicalDocumentSymbolSupport":true},"semanticTokens":{"multilineTokenSupport":true},)"
      R"("foldingRange":{"lineFoldingOnly":true}}})");
}

// Each version is asked for one answer only: the next time an answer is asked for, it is made through the
// versions that did not make it.
TEST(WrittenAnswersTest, SameAsFromScratchWhenAnswersAreAskedInTurn) {
  expect_same_after_random_edits(kHierarchical, true);
}

TEST(WrittenAnswersTest, DiagnosticsAfterRandomEditsAreThoseOfTheText) {
  std::mt19937 random(7);
  for (const char* name : kExamples) expect_same_diagnostics_as_from_scratch(randomly_edited(name, random), name);
  // A name never used renamed in place: the diagnostic stays where it was and says another name.
  expect_same_diagnostics_as_from_scratch({"fn f() { let a: u8 = 1; }\n", "fn f() { let b: u8 = 1; }\n"}, "renamed");
}

}  // namespace
