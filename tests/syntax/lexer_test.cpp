// The lexer: token kinds on the forms that are easy to get wrong, and tokens that always give the text back.
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/dump.h"

namespace tarnu::syntax {
namespace {

// The tokens other than white space as `kind'text'`, space-separated.
std::string describe(std::string_view text) {
  // lex fills parallel arrays: one kind per token and one start offset per token, plus the text's
  // end.
  const Tokens tokens = lex(text);
  std::string out;
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    // Only white-space tokens are dropped here; comments and error tokens stay in the output.
    if (tokens.kinds[i] == TokenKind::whitespace) continue;
    if (!out.empty()) out += ' ';
    const Span span = tokens.span(i);
    // Each token prints as its kind's name followed by its exact text in quotes, so a wrong split
    // shows up as wrong quoted text.
    out += std::string(token_kind_name(tokens.kinds[i])) + "'" +
           std::string(text.substr(span.begin, span.end - span.begin)) + "'";
  }
  return out;
}

struct LexCase {
  std::string text;
  std::string tokens;
};

class LexTest : public testing::TestWithParam<LexCase> {};

TEST_P(LexTest, Kinds) { EXPECT_EQ(describe(GetParam().text), GetParam().tokens); }

INSTANTIATE_TEST_SUITE_P(
    Forms, LexTest,
    testing::Values(
        LexCase{"jet::add_256", "identifier'jet' ::'::' identifier'add_256'"},
        LexCase{"assert!(a != b)", "macro'assert!' ('(' identifier'a' op'!' ='=' identifier'b' )')'"},
        LexCase{"0x1f_ff 0b1_0 12_000 7..", "number'0x1f_ff' number'0b1_0' number'12_000' number'7' op'.' op'.'"},
        LexCase{"0x1234...;", "number'0x1234' ...'...' ;';'"}, LexCase{"-> => = - :", "->'->' =>'=>' ='=' op'-' :':'"},
        LexCase{"fn let const mod match type pub true false fnx",
                "fn'fn' let'let' const'const' mod'mod' match'match' type'type' pub'pub' true'true' false'false' "
                "identifier'fnx'"},
        LexCase{"/// doc\n//// plain\n// plain",
                "doc_line_comment'/// doc' line_comment'//// plain' line_comment'// plain'"},
        LexCase{
            "/** doc */ /**/ /*** x */ /* a /* b */ c",
            "doc_block_comment'/** doc */' block_comment'/**/' block_comment'/*** x */' block_comment'/* a /* b */' "
            "identifier'c'"},
        LexCase{"a\r\n// c\rb", "identifier'a' line_comment'// c' identifier'b'"},
        LexCase{"// a\nb\r// c\r\n//", "line_comment'// a' identifier'b' line_comment'// c' line_comment'//'"},
        LexCase{"x $é\x01 y", "identifier'x' error'$é\x01' identifier'y'"},
        LexCase{"/* open", "block_comment'/* open'"}));

// Tiling means every byte belongs to exactly one token, including an invalid byte and an
// unterminated comment.
TEST(LexerTest, TokensTileTheText) {
  const std::string text = "fn f(a: u8) -> u8 { /* é */ a + 0x1 } /// x\r\n\x80$ /* unterminated";
  const Tokens tokens = lex(text);
  ASSERT_EQ(tokens.starts.size(), tokens.kinds.size() + 1);
  EXPECT_EQ(tokens.starts.front(), 0u);
  EXPECT_EQ(tokens.starts.back(), text.size());
  // Strictly rising starts rule out empty tokens, and together with the first and last checks they
  // show there are no gaps or overlaps.
  for (std::uint32_t i = 0; i < tokens.size(); ++i) EXPECT_LT(tokens.starts[i], tokens.starts[i + 1]);
  // An unclosed block comment is still lexed as a token, but it is also recorded separately,
  // running to the text's end.
  ASSERT_EQ(tokens.unterminated_comments.size(), 1u);
  EXPECT_EQ(tokens.unterminated_comments[0].begin, text.find("/* unterminated"));
  EXPECT_EQ(tokens.unterminated_comments[0].end, text.size());
}

}  // namespace
}  // namespace tarnu::syntax
