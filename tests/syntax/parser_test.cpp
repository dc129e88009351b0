// The tolerant parser: the tree's shape per construct, the problems recorded on broken input, the examples
// parsing cleanly, and nesting far deeper than the stack could follow.
#include <gtest/gtest.h>

#include <string>

#include "syntax/dump.h"
#include "syntax/tree.h"
#include "syntax/verify.h"
#include "syntax_test_files.h"

namespace tarnu::syntax {
namespace {

struct ShapeCase {
  std::string text;
  std::string tree;
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

// Each case must pass three checks: an empty verify report, an exact dump, and no recorded
// problems. A construct that parses to the right shape but still logs a problem fails here.
TEST_P(ShapeTest, Tree) {
  const Tree tree = parse(GetParam().text);
  EXPECT_EQ(verify(tree), "");
  EXPECT_EQ(dump(tree), GetParam().tree);
  EXPECT_TRUE(tree.problems().empty());
}

// Expected dumps are compared as whole strings. A node with children prints as a parenthesised
// kind followed by them, and a node without children prints as its kind and its quoted text, so
// any change in node kinds or nesting means editing these strings.
INSTANTIATE_TEST_SUITE_P(
    Constructs, ShapeTest,
    testing::Values(
        ShapeCase{"pub fn f(a: u8, b: (u8, [u16; 4])) -> List<u8, 8> { a }",
                  "(file (function (parameters (parameter type_path\"u8\") (parameter (type_tuple type_path\"u8\" "
                  "(type_array type_path\"u16\" literal\"4\")))) (type_path type_path\"u8\") (block (expr_statement "
                  "path\"a\"))))"},
        ShapeCase{"const A: Either<u8, Option<u16>> = ...;\ntype T = (u8, bool);",
                  "(file (constant (type_path type_path\"u8\" (type_path type_path\"u16\")) literal\"...\") "
                  "(type_alias (type_tuple type_path\"u8\" type_path\"bool\")))"},
        ShapeCase{"mod witness { const A: u8 = 1; }",
                  "(file (module (item_list (constant type_path\"u8\" literal\"1\"))))"},
        ShapeCase{"fn f() { let (a, _, (b, c)): T = x; let y = jet::add_256(a, param::B); }",
                  "(file (function parameters\"()\" (block (let (tuple_pattern binding_pattern\"a\" "
                  "binding_pattern\"_\" (tuple_pattern binding_pattern\"b\" binding_pattern\"c\")) type_path\"T\" "
                  "path\"x\") (let binding_pattern\"y\" (call path\"jet::add_256\" (arguments path\"a\" "
                  "path\"param::B\"))))))"},
        ShapeCase{
            "fn f() { match y { Left(p) => { p }, Right((q, r)) => q, Some(1) => 2, None => 3, true => 4 } }",
            "(file (function parameters\"()\" (block (expr_statement (match path\"y\" (match_arms (match_arm "
            "(variant_pattern (tuple_pattern binding_pattern\"p\")) (block (expr_statement path\"p\"))) "
            "(match_arm (variant_pattern (tuple_pattern (tuple_pattern binding_pattern\"q\" "
            "binding_pattern\"r\"))) path\"q\") (match_arm (variant_pattern (tuple_pattern literal_pattern\"1\")) "
            "literal\"2\") (match_arm variant_pattern\"None\" literal\"3\") (match_arm literal_pattern\"true\" "
            "literal\"4\")))))))"},
        // Operators and unknown forms are kept inside an expression node, without a problem.
        ShapeCase{"fn f() { a + b * -c; assert!(x == 1); [1, 2; 3]; {} f(a)(b) }",
                  "(file (function parameters\"()\" (block (expr_statement (expression path\"a\" path\"b\" path\"c\")) "
                  "(expr_statement (macro_call (arguments (expression path\"x\" literal\"1\")))) (expr_statement "
                  "(array literal\"1\" literal\"2\" literal\"3\")) (expr_statement block\"{}\") (expr_statement "
                  "(expression (call path\"f\" (arguments path\"a\")) (tuple path\"b\"))))))"},
        // A block or a match first in a statement ends it.
        ShapeCase{"fn f() { match x { _ => 1 } g() }",
                  "(file (function parameters\"()\" (block (expr_statement (match path\"x\" (match_arms (match_arm "
                  "binding_pattern\"_\" literal\"1\")))) (expr_statement (call path\"g\" arguments\"()\")))))"},
        ShapeCase{"", "file\"\""}));

TEST(ParserTest, ItemsBeginAtTheirDocComments) {
  const std::string text =
      "// plain\n/// one\n/// two\nconst A: u8 = 1;\n/// detached\n\n/** doc */\ntype T = u8;\n/* plain */ fn f() {}";
  const Tree tree = parse(text);
  std::vector<std::uint32_t> items;
  // The vector is filled with the node ids of the root's children, here one per item.
  tree.children(tree.root(), items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(tree.span_text(tree.span(items[0])), "/// one\n/// two\nconst A: u8 = 1;");
  EXPECT_EQ(tree.span_text(tree.span(items[1])), "/** doc */\ntype T = u8;");
  EXPECT_EQ(tree.span_text(tree.span(items[2])), "fn f() {}");
}

// Problems as `kind 'text of the span'`, unclosed ones with `->` and the text from where they were closed to
// the end of that line (nothing at the end of the text).
std::string describe_problems(const Tree& tree) {
  std::string out;
  for (const Problem& problem : tree.problems()) {
    if (!out.empty()) out += "; ";
    out += std::string(problem_kind_name(problem.kind)) + " '" + std::string(tree.span_text(problem.span)) + "'";
    // For an unclosed delimiter, closed_at is an offset into the whole text. In "fn main() {\n
    // f(1;\n}" the `(` is closed at the `;`, so the rest is ";\n}" and the text shown is ';'.
    if (problem.kind == ProblemKind::unclosed_delimiter) {
      const std::string_view rest = tree.text().substr(problem.closed_at);
      // With no newline left, find gives npos and substr keeps the whole rest. At the end of the
      // text this is empty, which gives ->''.
      out += " ->'" + std::string(rest.substr(0, rest.find('\n'))) + "'";
    }
  }
  return out;
}

struct BrokenCase {
  std::string text;
  std::string problems;
};

class BrokenTest : public testing::TestWithParam<BrokenCase> {};

// Even broken input must produce a tree that verify accepts. Only the problem list, in recorded
// order, differs from case to case.
TEST_P(BrokenTest, Problems) {
  const Tree tree = parse(GetParam().text);
  EXPECT_EQ(verify(tree), "");
  EXPECT_EQ(describe_problems(tree), GetParam().problems);
}

// Nested unclosed delimiters are listed outer first, as in the `{` then `(` cases, and both report
// the same closing place.
INSTANTIATE_TEST_SUITE_P(
    Recovery, BrokenTest,
    testing::Values(
        BrokenCase{"fn main() {\n  f(1;\n}", "unclosed_delimiter '(' ->';'"},
        BrokenCase{"fn main() {\n  let x = 1;\nfn g() {}", "unclosed_delimiter '{' ->'fn g() {}'"},
        // A constant first on its line closes a function body; inside a module it is the module's item.
        BrokenCase{"fn main() {\n  g(\nconst A: u8 = 1;",
                   "unclosed_delimiter '{' ->'const A: u8 = 1;'; unclosed_delimiter '(' ->'const A: u8 = 1;'"},
        BrokenCase{"mod m {\n  const A: u8 = (1\n  const B: u8 = 2;\n}", "unclosed_delimiter '(' ->'const B: u8 = 2;'"},
        BrokenCase{"mod m {\n  const A: u8 = 1;\nfn f() {}", "unclosed_delimiter '{' ->'fn f() {}'"},
        BrokenCase{"fn f() { g(1]; }", "unclosed_delimiter '(' ->'; }'; unexpected_delimiter ']'"},
        BrokenCase{"fn f() { [1); }", "unclosed_delimiter '[' ->'}'; unexpected_delimiter ')'"},
        BrokenCase{"}\nfn f() {}", "unexpected_delimiter '}'"},
        BrokenCase{"const A: Either<u8, u16 = 1;", "unclosed_delimiter '<' ->'= 1;'"},
        BrokenCase{"fn (a: u8) {}", "syntax '('"}, BrokenCase{"mod {}\nconst : u8 = 1;", "syntax '{'; syntax ':'"},
        BrokenCase{"fn f() { let x: u8; }", "syntax ';'"},
        BrokenCase{"fn f() { match x { Left(a) a, Right(b) => b } }", "syntax 'a'"},
        BrokenCase{"let x = 1;\nfn f() {}", "syntax 'let x = 1;'"}, BrokenCase{"fn f() { a $ b }", "syntax '$'"},
        BrokenCase{"fn f() {} /* open", "unterminated_comment '/* open'"},
        BrokenCase{"fn f() {\n  g(", "unclosed_delimiter '{' ->''; unclosed_delimiter '(' ->''"}));

// The emptiness check comes first because an empty read would otherwise pass the verify and
// problem checks trivially.
TEST(ParserTest, ExamplesParseWithoutProblems) {
  for (const std::string& name : example_names()) {
    const std::string text = read_example(name);
    // The example's name is streamed into each failure message to tell which file failed.
    ASSERT_FALSE(text.empty()) << name;
    const Tree tree = parse(text);
    EXPECT_EQ(verify(tree), "") << name;
    EXPECT_EQ(describe_problems(tree), "") << name;
  }
}

// Each case builds before + open repeated depth times + middle + close repeated depth times +
// after, so the nesting is balanced unless a case says otherwise.
struct DeepCase {
  std::string before;
  std::string open;
  std::string middle;
  std::string close;
  std::string after;
};

TEST(ParserTest, NestingBeyondTheDepthLimitIsSkippedNotRecursed) {
  // A million levels of one construct: the parser has to cut the nesting with too_deep problems
  // and skip to the matching closers instead of descending into each level.
  constexpr std::size_t depth = 1'000'000;
  const DeepCase cases[] = {
      {"fn f() {\n  let x = ", "(", "1", ")", ";\n}"}, {"fn f() {\n  let x = ", "{", "1", "}", ";\n}"},
      {"fn f() {\n  let x = ", "[", "1", "]", ";\n}"}, {"fn f() {\n  let x = ", "match x { _ => ", "1", " }", ";\n}"},
      {"fn f() {\n  let ", "(", "a", ")", " = 1;\n}"}, {"const A: ", "(", "u8", ")", " = 1;"},
      {"", "mod m { ", "const A: u8 = 1;", " }", ""},
  };
  for (const DeepCase& c : cases) {
    std::string text = c.before;
    for (std::size_t i = 0; i < depth; ++i) text += c.open;
    text += c.middle;
    for (std::size_t i = 0; i < depth; ++i) text += c.close;
    // `fn g() {}` follows on a new line, so its keyword begins a line. This gives a known item
    // after the deep one to check that parsing resumed.
    text += c.after + "\nfn g() {}\n";
    const Tree tree = parse(text);
    EXPECT_EQ(verify(tree), "") << c.open;
    // Only the depth is reported, once or twice: where the nesting was cut, and the later parts of the
    // constructs cut there (a match's arms, a list's next elements).
    ASSERT_FALSE(tree.problems().empty()) << c.open;
    // The bound allows for the cut itself plus the cut parts; failure messages truncate the
    // problem description to 200 characters.
    EXPECT_LE(tree.problems().size(), 3u) << c.open;
    for (const Problem& problem : tree.problems()) {
      EXPECT_EQ(problem.kind, ProblemKind::too_deep) << c.open << ": " << describe_problems(tree).substr(0, 200);
    }
    // Parsing went on after the deep part: `g` is there.
    std::vector<std::uint32_t> items;
    tree.children(tree.root(), items);
    // Exactly two items are expected: the deep one and g. Anything skipped inside the nesting must
    // not surface as extra top-level items.
    ASSERT_EQ(items.size(), 2u) << c.open;
    // dump with a node id prints only that node's subtree, here g with empty parameters and an
    // empty block.
    EXPECT_EQ(dump(tree, items[1]), "(function parameters\"()\" block\"{}\")") << c.open;
  }
  // Unclosed, at the top level.
  const Tree tree = parse(std::string(depth, '{') + std::string(depth, '('));
  EXPECT_EQ(verify(tree), "");
}

// Builds a large contract from the examples and bounds the tree's memory relative to its text.
TEST(ParserTest, TreeOfAMebibyteContractTakesAtMostFourTimesItsSize) {
  std::string examples;
  for (const std::string& name : example_names()) examples += read_example(name);
  std::string text;
  while (text.size() < (std::size_t{1} << 20)) text += examples;
  const Tree tree = parse(text);
  // The concatenated examples must still parse without problems, so the memory measured is that of
  // a clean tree.
  EXPECT_TRUE(tree.problems().empty());
  // memory_bytes may be at most four bytes per byte of text, about 4 MiB for a text just over 1
  // MiB.
  EXPECT_LE(tree.memory_bytes(), 4 * text.size());
}

}  // namespace
}  // namespace tarnu::syntax
