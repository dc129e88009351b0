/*
 * Finds the word under a cursor offset and sorts it into a kind for the rest of the editor.
 * word_at takes the token that contains the offset, or the word ending exactly there, and returns
 * a comment span when the cursor is inside a comment. It then classifies identifiers, and a
 * `jet::NAME` pair becomes one jet word spanning both names. The helpers step across trivia so
 * that white space and comments between `jet`, `::` and the name do not matter.
 */
#include "syntax/cursor.h"

#include <algorithm>

#include "syntax/items.h"

namespace tarnu::syntax {
namespace {

bool is_word(TokenKind kind) {
  return kind == TokenKind::identifier || kind == TokenKind::macro_name || kind == TokenKind::number ||
         (kind >= TokenKind::kw_fn && kind <= TokenKind::kw_false);
}

// The token at `token` moved by `step` significant tokens (trivia skipped); kNoToken past either end.
std::uint32_t step_significant(const Tokens& tokens, std::uint32_t token, int step) {
  // The position is signed and 64-bit so that stepping back past token 0 ends the loop instead of
  // wrapping around to a huge index.
  for (std::int64_t at = static_cast<std::int64_t>(token) + step; at >= 0 && at < tokens.size(); at += step) {
    if (!is_trivia(tokens.kinds[static_cast<std::size_t>(at)])) return static_cast<std::uint32_t>(at);
  }
  return kNoToken;
}

// Guards against kNoToken, so callers can chain step_significant results without checking each
// one.
bool is(const Tokens& tokens, std::uint32_t token, TokenKind kind) {
  return token != kNoToken && tokens.kinds[token] == kind;
}

// For the name in `jet::NAME`: the token of `jet`.
std::uint32_t jet_prefix(const Tree& tree, std::uint32_t name) {
  const Tokens& tokens = tree.tokens();
  const auto separator = step_significant(tokens, name, -1);
  if (!is(tokens, separator, TokenKind::colon_colon)) return kNoToken;
  const auto prefix = step_significant(tokens, separator, -1);
  return is(tokens, prefix, TokenKind::identifier) && tree.token_text(prefix) == "jet" ? prefix : kNoToken;
}

// For the `jet` of `jet::NAME`: the token of the name.
std::uint32_t jet_name(const Tree& tree, std::uint32_t prefix) {
  const Tokens& tokens = tree.tokens();
  if (tree.token_text(prefix) != "jet") return kNoToken;
  const auto separator = step_significant(tokens, prefix, 1);
  if (!is(tokens, separator, TokenKind::colon_colon)) return kNoToken;
  const auto name = step_significant(tokens, separator, 1);
  return is(tokens, name, TokenKind::identifier) ? name : kNoToken;
}

}  // namespace

Word word_at(const Tree& tree, std::size_t offset) {
  const Tokens& tokens = tree.tokens();
  if (tokens.size() == 0 || offset > tree.text().size()) return {};
  // The token that contains the offset: the last one that starts at or before it.
  auto after = std::upper_bound(tokens.starts.begin(), tokens.starts.end() - 1, static_cast<std::uint32_t>(offset));
  auto token = static_cast<std::uint32_t>(after - tokens.starts.begin());
  // An offset before every start still maps to token 0 rather than underflowing.
  token = token == 0 ? 0 : token - 1;
  if (token >= tokens.size() || !is_word(tokens.kinds[token])) {
    // Right after a word: the cursor at its end is on it.
    if (token > 0 && tokens.starts[token] == offset && is_word(tokens.kinds[token - 1])) {
      --token;
    } else if (token < tokens.size() && is_comment(tokens.kinds[token]) && offset > tokens.starts[token]) {
      return {WordKind::comment, tokens.span(token), tree.token_text(token)};
    } else {
      return {};
    }
  }
  Word word{WordKind::name, tokens.span(token), tree.token_text(token)};
  const TokenKind kind = tokens.kinds[token];
  if (kind == TokenKind::number) {
    word.kind = WordKind::number;
  } else if (kind == TokenKind::macro_name) {
    word.kind = WordKind::macro;
  } else if (kind != TokenKind::identifier) {
    word.kind = WordKind::keyword;
  } else if (const auto prefix = jet_prefix(tree, token); prefix != kNoToken) {
    word = {WordKind::jet, {tokens.starts[prefix], word.span.end}, {}};
  } else if (const auto name = jet_name(tree, token); name != kNoToken) {
    word = {WordKind::jet, {word.span.begin, tokens.span(name).end}, {}};
  } else if (is_variant(word.text)) {
    word.kind = WordKind::constructor;
  } else if (is_builtin_type(word.text)) {
    word.kind = WordKind::builtin_type;
  }
  if (word.text.empty()) word.text = tree.span_text(word.span);
  return word;
}

}  // namespace tarnu::syntax
