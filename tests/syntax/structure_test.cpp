// The outline, the folds and the selection chain, on whole contracts and on broken ones.
#include "syntax/structure.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax_test_files.h"

namespace tarnu::syntax {
namespace {

// `kind name 'detail'`, children in braces, separated by "; ".
std::string describe(const std::vector<Symbol>& symbols) {
  // The kind is printed by using its integer value as an index into this table. The expected
  // strings below depend on this order: 0 prints as fn and 3 as type.
  static constexpr const char* kinds[] = {"fn", "const", "mod", "type"};
  std::string out;
  for (const Symbol& symbol : symbols) {
    // The separator goes only between entries, so an empty symbol list describes as an empty
    // string.
    if (!out.empty()) out += "; ";
    out += std::string(kinds[static_cast<int>(symbol.kind)]) + " " + symbol.name + " '" + symbol.detail + "'";
    // Children are described by the same function inside braces, so nesting of any depth prints
    // with its own "; " separators, as in "mod param '' {const A ...; const B 'u8'}".
    if (!symbol.children.empty()) out += " {" + describe(symbol.children) + "}";
  }
  return out;
}

struct OutlineCase {
  std::string text;
  std::string outline;
};

class OutlineTest : public testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineTest, Items) { EXPECT_EQ(describe(outline(parse(GetParam().text))), GetParam().outline); }

// Details come out with whitespace and line breaks collapsed. In the broken cases, a fn without a
// name is left out, stray closing brackets are skipped, an unclosed mod takes only the const and
// leaves the later fn at top level, and a cut-off parameter list keeps just "(".
INSTANTIATE_TEST_SUITE_P(
    Contracts, OutlineTest,
    testing::Values(
        OutlineCase{"fn f(a: u8,\n     b: (u8,  u16))   ->\n  u256 { a }\npub fn g() {}",
                    "fn f '(a: u8, b: (u8, u16)) -> u256'; fn g '()'"},
        OutlineCase{"mod param {\n  const A: Either<u8, u16> = 1;\n  const B: u8 = 2;\n}\ntype T = (u8,\n bool);",
                    "mod param '' {const A 'Either<u8, u16>'; const B 'u8'}; type T '(u8, bool)'"},
        // Broken contracts still list what is there.
        OutlineCase{"fn main() {\n  let x = f(1;\nfn after() -> u8 { 1 }", "fn main '()'; fn after '() -> u8'"},
        OutlineCase{"fn (a: u8) {}\nconst B: u8 = 1;", "const B 'u8'"},
        OutlineCase{"}\n}\nfn f() {}\n)\nmod m { const C: u8 = 1; }", "fn f '()'; mod m '' {const C 'u8'}"},
        OutlineCase{"mod m {\n  const C: u8 = 1;\nfn f() {}", "mod m '' {const C 'u8'}; fn f '()'"},
        OutlineCase{"const A: u8\nfn f(", "const A 'u8'; fn f '('"}));

TEST(OutlineTest, RangesHoldTheDocCommentAndSelectionsTheName) {
  const std::string text = read_example("escrow");
  const Tree tree = parse(text);
  const std::vector<Symbol> symbols = outline(tree);
  EXPECT_EQ(describe(symbols),
            "mod param '' {const BUYER_PUBLIC_KEY 'Pubkey'; const SELLER_PUBLIC_KEY 'Pubkey'; const ARBITER_PUBLIC_KEY "
            "'Pubkey'; const REFUND_HEIGHT 'Height'}; mod witness '' {const RELEASE_OR_DISPUTE 'Either<Signature, "
            "Either<(Signature, Either<Signature, Signature>), Signature>>'}; fn checksig '(pubkey: Pubkey, sig: "
            "Signature)'; fn settle '(ruling: (Signature, Either<Signature, Signature>))'; fn refund '(buyer_sig: "
            "Signature)'; fn main '()'");
  // Index 3 is settle because the expected outline lists param, witness, checksig and then settle.
  const Symbol& settle = symbols[3];
  // A symbol's range starts at its doc comment and ends at its closing brace, while its selection
  // covers only the name.
  EXPECT_EQ(tree.span_text(settle.range).substr(0, 4), "/**\n");
  EXPECT_EQ(tree.span_text(settle.range).back(), '}');
  EXPECT_EQ(tree.span_text(settle.selection), "settle");
  // A child's range also takes in the doc comment and the indentation between the comment and the
  // declaration.
  EXPECT_EQ(tree.span_text(symbols[0].children[3].range),
            "/** The height after which the buyer alone may take the payment back. */\n"
            "    const REFUND_HEIGHT: Height = 850000;");
}

// Each fold as `region|comment` and the text from its begin, then the text at its end (`$` for the end of
// the text).
std::string describe(const Tree& tree, const std::vector<Fold>& folds) {
  std::string out;
  for (const Fold& fold : folds) {
    if (!out.empty()) out += " ";
    out += fold.kind == FoldKind::region ? "region" : "comment";
    // "~" marks a fold whose delimited flag is false. In the expected output, every comment fold
    // has it and no region does.
    out += fold.delimited ? "[" : "~[";
    out += tree.text().substr(fold.span.begin, 2);
    out += "..";
    // A fold that runs to the end of the text prints "$", since there is no character at that
    // offset.
    if (fold.span.end == tree.text().size()) {
      out += '$';
    } else {
      out += tree.text()[fold.span.end];
    }
    out += "]";
  }
  return out;
}

TEST(FoldsTest, DelimitersAndComments) {
  const std::string text =
      "// one\n"
      "//  two\n"
      "\n"
      "// alone\n"
      "/// a\r\n"
      "/// b\n"
      "x; // not alone\n"
      "// next\n"
      "/* block\n */\n"
      "fn f(a: u8) {\n"
      "  match a { Left(x) => [x, (1, 2)], }\n"
      "}\n"
      "fn g() {\n"
      "  h(";
  const Tree tree = parse(text);
  // Only three comment runs fold: the two-line "//" run, the "///" pair even across its CRLF, and
  // the block comment. "// alone", "// not alone" and "// next" give no fold. The unclosed body of
  // g and the open "h(" run to "$".
  EXPECT_EQ(describe(tree, folds(tree)),
            "comment~[//..\n] comment~[//..\n] comment~[/*..\n] region[(a..)] region[{\n..}] region[{ ..}] "
            "region[(x..)] region[[x..]] region[(1..)] region[()..)] region[{\n..$] region[(..$]");
}

TEST(SelectionChainTest, FromTheTokenOutToTheWholeText) {
  const std::string text = "fn f(a: u8) {\n  let x: u8 = jet::add_256(a, 1) + 2;   \n}\n";
  const Tree tree = parse(text);
  // Turns each span of the chain into its text, from the innermost outward.
  auto texts = [&](std::size_t offset) {
    std::vector<std::string> out;
    for (const Span span : selection_chain(tree, offset)) out.emplace_back(tree.span_text(span));
    return out;
  };
  const std::string statement = "let x: u8 = jet::add_256(a, 1) + 2;";
  const std::string block = "{\n  let x: u8 = jet::add_256(a, 1) + 2;   \n}";
  const std::string function = "fn f(a: u8) " + block;
  // The offset falls inside the token, so the chain grows from the token to the path, call, sum,
  // statement, block, function and whole text.
  EXPECT_EQ(texts(text.find("add_256") + 2),
            (std::vector<std::string>{"add_256", "jet::add_256", "jet::add_256(a, 1)", "jet::add_256(a, 1) + 2",
                                      statement, block, function, text}));
  // In white space: from the innermost node; right after a token: that token.
  EXPECT_EQ(texts(text.find("   \n")), (std::vector<std::string>{";", statement, block, function, text}));
  // One character into the trailing spaces, the offset is no longer right after ";", so the chain
  // starts at the enclosing block.
  EXPECT_EQ(texts(text.find("   \n") + 1), (std::vector<std::string>{block, function, text}));
  // An offset past the end still yields the whole text as the only range.
  EXPECT_EQ(texts(text.size() + 10), (std::vector<std::string>{text}));
}

TEST(SelectionChainTest, EachRangeStrictlyHoldsThePreviousOnTheExamples) {
  for (const std::string& name : example_names()) {
    const std::string text = read_example(name);
    const Tree tree = parse(text);
    // The loop includes offset text.size(), the position at the very end of the text.
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
      const std::vector<Span> chain = selection_chain(tree, offset);
      ASSERT_FALSE(chain.empty());
      EXPECT_EQ(chain.back(), (Span{0, static_cast<std::uint32_t>(text.size())}));
      for (std::size_t i = 1; i < chain.size(); ++i) {
        // Each range must contain the previous one and differ from it, so the chain never repeats
        // a span.
        ASSERT_TRUE(chain[i].begin <= chain[i - 1].begin && chain[i - 1].end <= chain[i].end &&
                    !(chain[i] == chain[i - 1]))
            << name << " at " << offset;
      }
    }
  }
}

}  // namespace
}  // namespace tarnu::syntax
