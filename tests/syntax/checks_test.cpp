// The checks: nothing but `unused` on valid contracts (the examples, and every code block of the reference
// pages made into a contract), and each code on a small broken contract with its span and related span.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "syntax/checks.h"
#include "syntax_test_files.h"

namespace tarnu::syntax {
namespace {

// Each finding as `code 'span text'`, with ` -> 'related text'` or `-> @offset` for an empty related span.
std::string findings(std::string_view text, bool with_unused = true) {
  const Tree tree = parse(text);
  const Names names(tree);
  std::string out;
  for (const Finding& finding : check(tree, names)) {
    if (!with_unused && finding.code == CheckCode::unused) continue;
    if (!out.empty()) out += "; ";
    out += std::to_string(static_cast<int>(finding.code)) + " '" + std::string(tree.span_text(finding.span)) + "'";
    if (finding.related) {
      out += finding.related->begin == finding.related->end
                 ? " -> @" + std::to_string(finding.related->begin)
                 : " -> '" + std::string(tree.span_text(*finding.related)) + "'";
    }
    EXPECT_FALSE(finding.message.empty());
  }
  return out;
}

// The simplicity code blocks of the reference pages, each made into a contract: item blocks as they are,
// statement blocks as the body of a function.
std::vector<std::string> documented_contracts() {
  std::vector<std::string> out;
  const std::regex block("```simplicity\n([^`]*)```");
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TARNU_SOURCE_DIR) + "/src/docs/pages")) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string page = content.str();
    for (auto it = std::sregex_iterator(page.begin(), page.end(), block); it != std::sregex_iterator(); ++it) {
      const std::string code = (*it)[1];
      const bool items = std::regex_search(code, std::regex("^(fn|mod|const|type|pub) ", std::regex::multiline));
      out.push_back(items ? code : "fn main() {\n" + code + "}\n");
    }
  }
  return out;
}

TEST(ChecksTest, ValidContractsHaveNoFindingButUnused) {
  for (const std::string& name : example_names()) EXPECT_EQ(findings(read_example(name)), "") << name;
  const std::vector<std::string> contracts = documented_contracts();
  EXPECT_GT(contracts.size(), 30u);
  for (const std::string& contract : contracts) EXPECT_EQ(findings(contract, false), "") << contract;
  // Forms the pages do not show but contracts write: match binders with their types, nested.
  for (const char* contract : {
           "fn f(w: Either<(u256, Signature), Signature>) {\n"
           "    match w {\n"
           "        Left(data: (u256, Signature)) => g(data),\n"
           "        Right(sig: Signature) => h(sig),\n"
           "    }\n"
           "}\nfn g(d: (u256, Signature)) { let (_a, _b): (u256, Signature) = d; }\nfn h(_s: Signature) {}\n",
           "fn f(m: Option<u256>) {\n    match m {\n        Some(x: u256) => { let _y: u256 = x; },\n"
           "        None => (),\n    };\n}\n",
       }) {
    EXPECT_EQ(findings(contract), "") << contract;
  }
}

struct BrokenCase {
  std::string text;
  std::string findings;
};

class BrokenContractTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenContractTest, Findings) { EXPECT_EQ(findings(GetParam().text), GetParam().findings) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Codes, BrokenContractTest,
    testing::Values(
        // Unclosed: related is where the parser closed it, at the enclosing closer or the next item.
        BrokenCase{"fn f() {\n  g(1\n}\nfn g(x: u8) { x }", "0 '(' -> @15"},
        BrokenCase{"fn f() {\n  g(1)\nfn g(x: u8) { x }", "0 '{' -> @16"},
        BrokenCase{"fn f(x: Either<u8, u8) { x }", "0 '<' -> @21"}, BrokenCase{"fn f() { 1 ) }", "1 ')'"},
        BrokenCase{"fn f() {}\n/* open", "2 '/*'"}, BrokenCase{"fn f() { let x 1; x }", "3 '1'"},
        BrokenCase{"fn () {}", "3 '('"},
        BrokenCase{"fn f(p: Option<u8>) -> u8 { match p { Some(x) x, None => 0 } }", "3 'x'"},
        BrokenCase{"fn f() {}\nfn f() {}", "4 'f' -> 'f'"},
        BrokenCase{"fn f(a: u8, a: u8) -> u8 { a }", "4 'a' -> 'a'; 6 'a'"},
        // Two functions without a name: each reported, their parameters not taken for one function's.
        BrokenCase{"fn (a: u8) { a }\nfn (a: u8) { a }", "3 '('; 3 '('"},
        BrokenCase{"mod witness { const A: u8 = 1; const A: u8 = 2; }\nconst A: u8 = 3;\ntype T = u8;\ntype T = u16;",
                   "4 'A' -> 'A'; 4 'T' -> 'T'"},
        BrokenCase{"mod witness { const A: u8 = 1; }\nfn f() -> u8 { (witness::A, witness::B, param::C) }",
                   "5 'B' -> 'witness'"},
        // Unused: parameters, lets, binders; `_` names and the shadowed value that is read stay quiet.
        BrokenCase{"fn f(a: u8, _b: u8, p: Option<u8>) {\n  let c = 1;\n  let c = c;\n  match p { Some(x) => 0, None "
                   "=> 1 }\n}",
                   "6 'a'; 6 'c'; 6 'x'"}));

TEST(ChecksTest, MessagesSayWhatToDo) {
  const std::string text = "mod witness {}\nfn f(a: u8) {\n  witness::X\n";
  const Tree tree = parse(text);
  const Names names(tree);
  std::vector<std::string> messages;
  for (const Finding& finding : check(tree, names)) messages.push_back(finding.message);
  EXPECT_EQ(messages, (std::vector<std::string>{"`a` is never used: remove it, or name it `_a`",
                                                "this `{` is never closed: add `}`",
                                                "`mod witness` declares no `X`: add `const X: TYPE = ...;` to it"}));
}

}  // namespace
}  // namespace tarnu::syntax

namespace tarnu::syntax {
namespace {

// The type a fix would declare an undeclared module constant with: the parameters' type where every use is
// passed straight to one of one type.
std::string suggested(std::string_view text) {
  const Tree tree = parse(text);
  const Names names(tree);
  std::string out;
  for (const Finding& finding : check(tree, names)) {
    if (finding.code != CheckCode::undeclared_module_constant) continue;
    out += std::string(tree.span_text(finding.span)) + ":" +
           (finding.suggested_type ? std::string(tree.span_text(*finding.suggested_type)) : "?") + " ";
  }
  return out;
}

TEST(ChecksTest, SuggestedTypeOfAnUndeclaredModuleConstant) {
  const std::string functions = "mod witness {}\nfn f(s: Signature) {}\nfn g(k: u8, s: Signature) {}\nfn h(s: u8) {}\n";
  EXPECT_EQ(suggested(functions + "fn main() { f(witness::S); g(1, witness::S) }"), "S:Signature S:Signature ");
  EXPECT_EQ(suggested(functions + "fn main() { f(witness::S); h(witness::S) }"), "S:? S:? ");
  EXPECT_EQ(suggested(functions + "fn main() { f(witness::S); let x = witness::S; }"), "S:? S:? ");
  EXPECT_EQ(suggested(functions + "fn main() { f((witness::S, 1)) }"), "S:? ");
}

}  // namespace
}  // namespace tarnu::syntax
