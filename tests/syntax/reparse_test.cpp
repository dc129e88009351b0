// Reparsing an edited text from the tree of the text before gives the very tree a parse of the new text
// gives: tokens, nodes, problems and their marks; and the names resolved from the names before are those a
// full resolution finds. Edits that change how far an item reaches (a brace
// removed, a comment left open, an item keyword typed in a body) are the cases where copying an item would
// be wrong.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "syntax/checks.h"
#include "syntax/line_index.h"
#include "syntax/names.h"
#include "syntax/structure.h"
#include "syntax/text_edit.h"
#include "syntax/tree.h"
#include "syntax/verify.h"
#include "syntax_test_files.h"

namespace tarnu::syntax {
namespace {

// Each line's start, end and whether it is ASCII, as text.
std::string line_table(const LineIndex& lines) {
  std::string table;
  for (std::uint32_t line = 0; line < lines.line_count(); ++line) {
    table += std::to_string(lines.line_start(line)) + "-" + std::to_string(lines.line_end(line)) +
             (lines.is_ascii(line) ? "a " : "u ");
  }
  return table;
}

// Replaces [at, at + erase) of `text` by `insert`.
std::string edited(const std::string& text, std::size_t at, std::size_t erase, const std::string& insert) {
  return text.substr(0, at) + insert + text.substr(at + erase);
}

const std::string kContract =
    "/// Adds.\n"
    "fn add(a: u32, b: u32) -> u32 {\n"
    "    let (carry, sum): (bool, u32) = jet::add_32(a, b);\n"
    "    assert!(not(carry));\n"
    "    sum\n"
    "}\n"
    "\n"
    "mod witness {\n"
    "    const SIG: Signature = 0x01;\n"
    "}\n"
    "\n"
    "fn main() {\n"
    "    let x: u32 = add(1, 2);\n"
    "    match witness::SIG {\n"
    "        Left(a: u8) => a,\n"
    "        Right(b) => ...,\n"
    "    };\n"
    "}\n"
    "const LAST: u8 = 3;\n";

struct Edit {
  std::string anchor;  // the edit happens at the first occurrence of this text
  std::size_t erase;
  std::string insert;
};

class ReparseEditTest : public testing::TestWithParam<Edit> {};

TEST_P(ReparseEditTest, SameAsAFullParse) {
  const Edit& edit = GetParam();
  const std::size_t at = kContract.find(edit.anchor);
  ASSERT_NE(at, std::string::npos);
  const std::string text = edited(kContract, at, edit.erase, edit.insert);
  const Tree old = parse(kContract);
  EXPECT_EQ(difference(reparse(old, text), parse(text)), "");
  // And back again, from the edited tree.
  const Tree edited_tree = parse(text);
  EXPECT_EQ(difference(reparse(edited_tree, kContract), old), "");
}

INSTANTIATE_TEST_SUITE_P(Edits, ReparseEditTest,
                         testing::Values(Edit{"sum\n", 0, "x"},    // typing in a body
                                         Edit{"}\n\nmod", 1, ""},  // a body's brace removed: it runs to the next item
                                         Edit{"sum\n", 0, "/*"},   // a comment left open
                                         Edit{"sum\n", 0, "/* a */"},  // a comment closed on its line
                                         Edit{"    sum", 0, "fn "},    // an item keyword first on a line in a body
                                         Edit{"    sum", 4, "pub fn g() {"},    // an item nested in a body
                                         Edit{"/// Adds.", 3, ""},              // the doc comment made plain
                                         Edit{"\nfn main", 0, "\n/// Doc.\n"},  // a doc comment added above an item
                                         Edit{"\nfn main", 1, ""},              // two items' texts joined on one line
                                         Edit{"const LAST", 0, "}\n"},          // a stray brace at the top level
                                         Edit{"const LAST", 0, "pub "},         // `pub` before the last item
                                         Edit{"3;\n", 2, ""},                   // the end of the text
                                         Edit{"/// Adds.", 0, "x"},             // the start of the text
                                         Edit{"=> a,", 2, ""},                  // a match arm without its arrow
                                         Edit{"add(1, 2)", 0, "."},          // `.` before `add`: the lexer looks ahead
                                         Edit{"(carry)", 0, ".."},           // `...` made across the edit
                                         Edit{"not(carry)", 3, "!"},         // `not!`: a macro made of an identifier
                                         Edit{"mod witness {", 13, ""},      // a module's brace removed
                                         Edit{"fn main() {", 0, kContract},  // the whole text pasted in
                                         Edit{"\nmod witness", 0, "\n// note"},     // a comment typed between items
                                         Edit{"}\nconst LAST", 1, " // c"},         // a comment after a body, joined
                                         Edit{"\nfn main", 0, "\n/// Doc.\n//"}));  // a doc comment cut off

std::string described(const std::vector<Finding>& findings) {
  std::string out;
  auto span = [](const std::optional<Span>& span) {
    return span ? std::to_string(span->begin) + "-" + std::to_string(span->end) : std::string("none");
  };
  for (const Finding& f : findings) {
    out += std::to_string(static_cast<int>(f.code)) + " " + span(f.span) + " " + f.message + " | " + span(f.related) +
           " " + f.related_message + " | " + span(f.suggested_type) + "\n";
  }
  return out;
}

// Findings made again only in the items parsed again: a definition doubled inside an item or across items,
// a module constant used but not declared, passed to a parameter declared elsewhere, and the findings of an
// item that the edit unmade before the first item kept.
TEST(ReparseTest, ChecksAfterEditsAreTheChecksOfTheWholeText) {
  const std::string text = "// x\nfn (a: u8) {}\n" + kContract + "fn g(p: u8) { let y: u8 = p; }\nfn h() { g(0); }\n";
  const Edit edits[] = {
      {"fn g(p: u8)", 11, "fn g(p: u8, p: u8)"},         // a parameter defined twice
      {"    const SIG", 0, "    const SIG: u8 = 2;\n"},  // a module constant defined twice
      {"g(0)", 4, "g(witness::NONE)"},                   // a missing module constant
      {"fn h() {", 8, "fn h() { let q: u8 = 1;"},        // a new unused name
      {"fn add(", 7, "fn main("},                        // a function defined twice, across items
      {"\nfn (a", 1, ""},                                // an unused parameter now in a comment
  };
  for (const Edit& edit : edits) {
    const Tree tree = parse(text);
    const Names names(tree);
    const std::vector<Finding> findings = check(tree, names);
    const std::string next = edited(text, text.find(edit.anchor), edit.erase, edit.insert);
    const Tree next_tree = reparse(tree, next);
    const Names next_names(next_tree, names);
    EXPECT_EQ(described(check(next_tree, next_names, findings)), described(check(next_tree, Names(next_tree))))
        << edit.insert;
  }
}

// An edit of a comment between two items parses no item again: the item before it is kept, though its parse
// looked at what follows, and the parse resumes where the next item begins. Not when that item's keyword
// is no longer first on its line (which the item before looked at), when a problem of the item before lies
// after the edit (a body closed where the next item begins), or when a stray closer lies before the next
// item (its problem would be made twice).
TEST(ReparseTest, AnEditOfACommentBetweenItemsParsesNoItem) {
  const std::string text = "fn a() {}\n// note\nfn b() { x }\nfn c() {}\n";
  const Tree tree = parse(text);
  const std::string next = edited(text, text.find("note"), 4, "notes");
  const Tree next_tree = reparse(tree, next);
  EXPECT_EQ(difference(next_tree, parse(next)), "");
  ASSERT_TRUE(next_tree.reuse());
  EXPECT_EQ(next_tree.reuse()->kept, 1u);
  EXPECT_EQ(next_tree.reuse()->new_after, 1u);
  EXPECT_EQ(next_tree.reuse()->old_after, 1u);
  // As many tokens, and the same nodes: shared, as is the case of an item parsed again to the same shape.
  EXPECT_EQ(next_tree.structure(), tree.structure());
  const std::string typed = edited(next, next.find("{ x }") + 3, 0, "y");
  const Tree typed_tree = reparse(next_tree, typed);
  EXPECT_EQ(difference(typed_tree, parse(typed)), "");
  EXPECT_EQ(typed_tree.structure(), tree.structure());

  const Edit edits[] = {
      {" fn g", 0, "/* x */"},  // "fn f // a\n fn g() {}\n": `fn f` takes no parameters before an item on a new line
      {"note", 4, "notes"},     // "fn a() {\n// note\nfn b() {}\n": a's body is closed where `fn b` begins
      {"note", 4, "notes"},     // "fn a() {}\n// note\n}\n...": a stray closer
  };
  const std::string texts[] = {"fn f // a\n fn g() {}\n", "fn a() {\n// note\nfn b() {}\n",
                               "fn a() {}\n// note\n}\nfn b() { x }\n"};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::string changed = edited(texts[i], texts[i].find(edits[i].anchor), edits[i].erase, edits[i].insert);
    EXPECT_EQ(difference(reparse(parse(texts[i]), changed), parse(changed)), "") << changed;
  }
}

// An edit of a comment between items parses none of them again: the findings of the names are those before,
// moved, without the names; a definition repeated after the edit still points at the first one, before it.
TEST(ReparseTest, FindingsOfAnEditBetweenItemsAreMovedWithTheirItems) {
  const std::string text = "fn f() {}\n// note\nfn f(a: u8) {}\n";
  const Tree tree = parse(text);
  const std::vector<Finding> findings = check(tree, Names(tree));
  const std::string next = edited(text, text.find("note"), 4, "a longer note");
  const Tree next_tree = reparse(tree, next);
  const auto moved = check_moved(next_tree, findings);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(described(*moved), described(check(next_tree, Names(next_tree))));
}

// Names taken from the version before for the items after an edit are those resolved afresh, the parameters
// of a function without a name (visible nowhere) among them.
TEST(ReparseTest, NamesOfMovedItemsAreTheNamesResolvedAfresh) {
  const std::string text = "const X: u8 = 1;\nfn ok(b: u8) { b }\nfn (a: u8) { a }\nfn (c: u8 {\n";
  const Tree tree = parse(text);
  const Names names(tree);
  const std::string next = edited(text, text.find('1'), 1, "12");
  const Tree next_tree = reparse(tree, next);
  const Names next_names(next_tree, names);
  EXPECT_TRUE(next_names.items_as_before());
  EXPECT_EQ(difference(next_names, Names(next_tree)), "");
}

// The names are resolved, the semantic tokens classified and the checks made again only in the items parsed
// again, the line starts found again only around the edit, and all come out the same as when made from scratch.
TEST(ReparseTest, RandomEditsOnTheExamples) {
  // Chained: each reparse starts from the tree the last one made, so that a fault would carry on.
  const std::string pieces[] = {"x",  " ",   "\n",         "}",    "{",        "(",       ")",         ";",
                                ",",  "fn ", "\nfn f() {", "pub ", "const ",   "mod m {", "/*",        "*/",
                                "//", "///", "let a = ",   "=>",   "::",       "..",      "match x {", "<",
                                ">",  "!",   "\r\n",       "\r",   "\xC3\xA9", "0x1",     "jet::"};
  std::mt19937 random(7);
  for (const std::string& name : example_names()) {
    // On the heap, so that the text a tree views stays put while the next one is made.
    auto text = std::make_unique<std::string>(read_example(name));
    auto tree = std::make_unique<Tree>(parse(*text));
    auto names = std::make_unique<Names>(*tree);
    auto tokens = std::make_unique<SemanticTokenSet>(classify(*tree));
    auto lines = std::make_unique<LineIndex>(*text);
    std::vector<Finding> findings = check(*tree, *names);
    for (int step = 0; step < 300; ++step) {
      const std::size_t at = random() % (text->size() + 1);
      const std::size_t erase = std::min<std::size_t>(random() % 4 == 0 ? random() % 12 : 0, text->size() - at);
      const std::string& insert = pieces[random() % std::size(pieces)];
      auto next = std::make_unique<std::string>(edited(*text, at, erase, random() % 5 == 0 ? "" : insert));
      auto next_tree = std::make_unique<Tree>(reparse(*tree, *next));
      ASSERT_EQ(difference(*next_tree, parse(*next)), "") << name << ", edit " << step;
      auto next_names = std::make_unique<Names>(*next_tree, *names);
      ASSERT_EQ(difference(*next_names, Names(*next_tree)), "") << name << ", edit " << step;
      auto next_findings = check(*next_tree, *next_names, findings);
      ASSERT_EQ(described(next_findings), described(check(*next_tree, *next_names))) << name << ", edit " << step;
      findings = std::move(next_findings);
      names = std::move(next_names);
      auto next_tokens = std::make_unique<SemanticTokenSet>(classify(*next_tree, *tokens));
      const SemanticTokenSet fresh_tokens = classify(*next_tree);
      ASSERT_TRUE(next_tokens->tokens == fresh_tokens.tokens) << name << ", edit " << step;
      ASSERT_TRUE(next_tokens->items == fresh_tokens.items && next_tokens->item_ends == fresh_tokens.item_ends)
          << name << ", edit " << step;
      tokens = std::move(next_tokens);
      auto next_lines = std::make_unique<LineIndex>(*next, *lines);
      ASSERT_EQ(line_table(*next_lines), line_table(LineIndex(*next))) << name << ", edit " << step;
      lines = std::move(next_lines);
      tree = std::move(next_tree);
      text = std::move(next);
    }
  }
}

}  // namespace
}  // namespace tarnu::syntax

namespace tarnu::syntax {
namespace {

// The common start and end of two texts, compared a block at a time, against the byte loop: edits at the
// block boundaries of texts long enough for every block size.
TEST(TextEditTest, CommonStartAndEndAreTheBytewiseOnes) {
  std::string base;
  for (int i = 0; base.size() < 20000; ++i) base += "let x_" + std::to_string(i) + ": u32 = 1;\n";
  const auto bytewise = [](std::string_view a, std::string_view b) {
    TextEdit edit;
    const std::size_t shortest = std::min(a.size(), b.size());
    while (edit.prefix < shortest && a[edit.prefix] == b[edit.prefix]) ++edit.prefix;
    while (edit.suffix < shortest - edit.prefix && a[a.size() - 1 - edit.suffix] == b[b.size() - 1 - edit.suffix]) {
      ++edit.suffix;
    }
    return edit;
  };
  for (const std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{4095}, std::size_t{4096},
                               std::size_t{8200}, base.size() - 4097, base.size() - 64, base.size() - 1}) {
    for (const std::string& inserted : {std::string(), std::string("z"), std::string(5000, 'q')}) {
      std::string edited = base;
      edited.replace(at, inserted.empty() ? 1 : 0, inserted);
      const TextEdit fast = text_edit(base, edited);
      const TextEdit slow = bytewise(base, edited);
      EXPECT_EQ(fast.prefix, slow.prefix) << at << " " << inserted.size();
      EXPECT_EQ(fast.suffix, slow.suffix) << at << " " << inserted.size();
    }
  }
}

}  // namespace
}  // namespace tarnu::syntax
