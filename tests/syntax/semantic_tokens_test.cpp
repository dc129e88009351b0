// Semantic tokens: the classification of names by position and by scope, and order and coverage on the
// examples.
#include <gtest/gtest.h>

#include <string>

#include "syntax/items.h"
#include "syntax/structure.h"
#include "syntax_test_files.h"

namespace tarnu::syntax {
namespace {

// Tokens other than keywords, comments, numbers and operators as `type.modifiers'text'`; modifiers as
// d(eclaration) r(eadonly) D(ocumentation) l(ibrary).
std::string describe(std::string_view text) {
  const Tree tree = parse(text);
  std::string out;
  for (const SemanticToken& token : semantic_tokens(tree)) {
    if (token.type == TokenType::keyword || token.type == TokenType::operator_ || token.type == TokenType::number) {
      continue;
    }
    if (!out.empty()) out += ' ';
    out += token_type_names[static_cast<int>(token.type)];
    if (token.modifiers != 0) out += '.';
    if ((token.modifiers & declaration) != 0) out += 'd';
    if ((token.modifiers & readonly) != 0) out += 'r';
    if ((token.modifiers & documentation) != 0) out += 'D';
    if ((token.modifiers & default_library) != 0) out += 'l';
    out += '\'';
    out += tree.span_text(token.span);
    out += '\'';
  }
  return out;
}

struct TokensCase {
  std::string text;
  std::string tokens;
};

class SemanticTokensTest : public testing::TestWithParam<TokensCase> {};

TEST_P(SemanticTokensTest, Classes) { EXPECT_EQ(describe(GetParam().text), GetParam().tokens); }

INSTANTIATE_TEST_SUITE_P(
    Names, SemanticTokensTest,
    testing::Values(
        TokensCase{"mod param { const K: Pubkey = 1; }\nfn main() { checksig(param::K, witness::S) }",
                   "namespace.d'param' variable.dr'K' type.l'Pubkey' function.d'main' namespace'param' variable.r'K' "
                   "namespace'witness' variable.r'S'"},
        // Parameters, then a let that shadows one from after its value on; names defined nowhere get nothing.
        TokensCase{"fn f(a: u8) -> T { let a: u8 = a; let (b, _) = jet::add_8(a, C); unknown }",
                   "function.d'f' parameter.d'a' type.l'u8' type'T' variable.d'a' type.l'u8' parameter'a' "
                   "variable.d'b' namespace'jet' function.l'add_8' variable'a'"},
        TokensCase{"fn g(x: Either<u8, Option<u8>>) { match x { Left(y) => g(y), Right(None) => assert!(C), } }\n"
                   "const C: bool = true;\ntype T = u8;",
                   "function.d'g' parameter.d'x' type.l'Either' type.l'u8' type.l'Option' type.l'u8' parameter'x' "
                   "enumMember'Left' variable.d'y' function'g' variable'y' enumMember'Right' enumMember'None' "
                   "macro'assert!' variable.r'C' variable.dr'C' type.l'bool' type.d'T' type.l'u8'"},
        // A binder is in scope in its arm only.
        TokensCase{"fn h() { match p { Some(v) => v, None => v } }",
                   "function.d'h' enumMember'Some' variable.d'v' variable'v' enumMember'None'"},
        TokensCase{"/// doc\n/* plain\n block */ const X: u8 = 0;",
                   "comment.D'/// doc' comment'/* plain\n block */' variable.dr'X' type.l'u8'"}));

TEST(SemanticTokensTest, ExamplesAreInOrderAndEveryNameIsClassified) {
  for (const std::string& name : example_names()) {
    const std::string text = read_example(name);
    const Tree tree = parse(text);
    const std::vector<SemanticToken> tokens = semantic_tokens(tree);
    std::uint32_t previous_end = 0;
    for (const SemanticToken& token : tokens) {
      ASSERT_LT(token.span.begin, token.span.end) << name;
      ASSERT_LE(previous_end, token.span.begin) << name;
      previous_end = token.span.end;
    }
    // The examples use no name they do not define: every identifier has a token.
    std::size_t identifiers = 0;
    std::size_t classified = 0;
    for (std::uint32_t i = 0; i < tree.tokens().size(); ++i) {
      if (tree.tokens().kinds[i] != TokenKind::identifier) continue;
      ++identifiers;
      const Span span = tree.tokens().span(i);
      classified += std::any_of(tokens.begin(), tokens.end(), [&](const SemanticToken& t) { return t.span == span; });
    }
    EXPECT_EQ(classified, identifiers) << name;
  }
}

// Runs of earlier lists, shifted, read back as the list they stand for: slices that cross runs, shifts that
// add up (and wrap, as a deletion's does), lookups by offset, and compaction that keeps what they hold.
TEST(SemanticTokensTest, RunsReadAsTheListTheyStandFor) {
  const auto token = [](std::uint32_t begin) { return SemanticToken{{begin, begin + 2}, TokenType::number, 0}; };
  const SemanticTokenRuns first(std::vector<SemanticToken>{token(0), token(10), token(20), token(30)});
  SemanticTokenRuns second;
  second.append(first, 0, 2, 0);                         // 0 10
  second.append(std::vector<SemanticToken>{token(14)});  // 14
  second.append(first, 2, 4, 5);                         // 25 35
  SemanticTokenRuns third;
  third.append(second, 1, 5, static_cast<std::uint32_t>(-3));  // 7 11 22 32: across all three runs, moved back
  std::vector<SemanticToken> expected{token(7), token(11), token(22), token(32)};
  EXPECT_EQ(third.flat(), expected);
  ASSERT_EQ(third.size(), 4u);
  for (std::uint32_t i = 0; i < third.size(); ++i) EXPECT_EQ(third[i], expected[i]) << i;
  EXPECT_EQ(third.first_from(0), 0u);
  EXPECT_EQ(third.first_from(8), 1u);
  EXPECT_EQ(third.first_from(22), 2u);
  EXPECT_EQ(third.first_from(22, 3), 3u);
  EXPECT_EQ(third.first_from(33), 4u);
  std::vector<SemanticToken> visited;
  third.for_each(1, 3, [&](const SemanticToken& t) { visited.push_back(t); });
  EXPECT_EQ(visited, std::vector<SemanticToken>(expected.begin() + 1, expected.begin() + 3));

  SemanticTokenRuns many;
  for (std::uint32_t i = 0; i < SemanticTokenRuns::kMaxRuns + 4; ++i) many.append(first, i % 4, i % 4 + 1, 100 * i);
  const std::vector<SemanticToken> before = many.flat();
  many.compact();
  EXPECT_EQ(many.flat(), before);
}

// The built-in types are told by a switch on their first byte: it must know the listed names and only them.
TEST(SemanticTokensTest, BuiltinTypesAreTheListedNamesOnly) {
  for (const std::string_view name : builtin_types()) {
    EXPECT_TRUE(is_builtin_type(name)) << name;
    EXPECT_FALSE(is_builtin_type(std::string(name) + "0")) << name;
  }
  for (const std::string_view name : {"", "u", "u3", "u25", "Bool", "ctx8", "Message6", "Distanc", "Uint", "_"}) {
    EXPECT_FALSE(is_builtin_type(name)) << name;
  }
}

}  // namespace
}  // namespace tarnu::syntax
