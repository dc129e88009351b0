// The completion context from the tokens and the nodes around the cursor. The token before the word decides
// first (`jet::`, `MODULE::`, `:`, `->`); else the innermost node around the cursor: the cursor right after
// a node that is complete (its `;` or its closing delimiter) counts as after it, in its parent.
#include "syntax/context.h"

#include <algorithm>
#include <vector>

#include "syntax/items.h"

namespace tarnu::syntax {
namespace {

bool is_word(TokenKind kind) {
  return kind == TokenKind::identifier || (kind >= TokenKind::kw_fn && kind <= TokenKind::kw_false);
}

bool is_closing(TokenKind kind) {
  return kind == TokenKind::semicolon || kind == TokenKind::r_paren || kind == TokenKind::r_bracket ||
         kind == TokenKind::r_brace || kind == TokenKind::greater;
}

// The last significant token before `token`, or tokens.size() when there is none.
std::uint32_t previous_significant(const Tokens& tokens, std::uint32_t token) {
  while (token > 0) {
    --token;
    if (!is_trivia(tokens.kinds[token])) return token;
  }
  return tokens.size();
}

// Whether the offset lies inside a comment or a number token (at a line comment's end too: the line is
// still the comment's).
bool in_comment_or_number(const Tree& tree, std::uint32_t token, std::size_t offset) {
  const Tokens& tokens = tree.tokens();
  if (token >= tokens.size()) return false;
  const TokenKind kind = tokens.kinds[token];
  const Span span = tokens.span(token);
  if (offset <= span.begin) return false;
  switch (kind) {
    case TokenKind::line_comment:
    case TokenKind::doc_line_comment:
    case TokenKind::number: return offset <= span.end;
    case TokenKind::block_comment:
    case TokenKind::doc_block_comment: {
      const bool unterminated = std::any_of(tokens.unterminated_comments.begin(), tokens.unterminated_comments.end(),
                                            [&](Span comment) { return comment.begin == span.begin; });
      return offset < span.end || unterminated;
    }
    default: return false;
  }
}

CompletionContext by_node(const Tree& tree, const std::vector<std::uint32_t>& around, std::uint32_t word_token,
                          std::uint32_t before) {
  const Tokens& tokens = tree.tokens();
  const TokenKind previous = before < tokens.size() ? tokens.kinds[before] : TokenKind::whitespace;
  const TokenKind word = word_token < tokens.size() ? tokens.kinds[word_token] : TokenKind::whitespace;
  for (std::size_t i = around.size(); i > 0; --i) {
    const std::uint32_t node = around[i - 1];
    const NodeKind kind = tree.node(node).kind;
    switch (kind) {
      case NodeKind::error: continue;  // what it is depends on where it stands
      case NodeKind::file:
      case NodeKind::item_list: return CompletionContext::item;
      case NodeKind::type_path:
      case NodeKind::type_tuple:
      case NodeKind::type_array: return CompletionContext::type;
      case NodeKind::function:
      case NodeKind::module:
        return word != TokenKind::identifier && is_word(word) ? CompletionContext::item : CompletionContext::none;
      case NodeKind::constant:
      case NodeKind::type_alias:
        if (word != TokenKind::identifier && is_word(word)) return CompletionContext::item;
        if (previous != TokenKind::equals) return CompletionContext::none;
        return kind == NodeKind::constant ? CompletionContext::expression : CompletionContext::type;
      case NodeKind::parameters:
      case NodeKind::parameter: return CompletionContext::none;
      case NodeKind::let_statement:
        // A new name goes after `let`; a value after `=`.
        return word == TokenKind::kw_let || previous == TokenKind::equals ? CompletionContext::expression
                                                                          : CompletionContext::none;
      case NodeKind::binding_pattern:
      case NodeKind::tuple_pattern:
      case NodeKind::variant_pattern:
      case NodeKind::literal_pattern: {
        // A match arm's pattern may be a constructor; a let's names are new.
        for (std::size_t j = i - 1; j > 0; --j) {
          const NodeKind outer = tree.node(around[j - 1]).kind;
          if (outer == NodeKind::match_arm) return CompletionContext::expression;
          if (outer == NodeKind::let_statement) return CompletionContext::none;
        }
        return CompletionContext::none;
      }
      default: return CompletionContext::expression;
    }
  }
  return CompletionContext::item;
}

}  // namespace

CursorContext context_at(const Tree& tree, std::size_t offset) {
  const Tokens& tokens = tree.tokens();
  const auto size = static_cast<std::uint32_t>(tree.text().size());
  const auto at = static_cast<std::uint32_t>(std::min<std::size_t>(offset, size));
  CursorContext out{CompletionContext::expression, {at, at}, {}};
  // The token holding the offset, and the one ending there.
  const auto holding = static_cast<std::uint32_t>(std::upper_bound(tokens.starts.begin(), tokens.starts.end(), at) -
                                                  tokens.starts.begin() - 1);
  const std::uint32_t ending = holding > 0 && tokens.starts[holding] == at ? holding - 1 : holding;
  if (in_comment_or_number(tree, holding, at) || (ending != holding && in_comment_or_number(tree, ending, at))) {
    out.context = CompletionContext::none;
    return out;
  }
  std::uint32_t word = tokens.size();
  if (ending < tokens.size() && is_word(tokens.kinds[ending])) {
    word = ending;
  } else if (holding < tokens.size() && is_word(tokens.kinds[holding])) {
    word = holding;
  }
  if (word < tokens.size()) out.word = tokens.span(word);
  // Everything before the word (or the cursor) decides.
  const std::uint32_t start =
      word < tokens.size() ? word : (holding < tokens.size() && tokens.starts[holding] < at ? holding + 1 : holding);
  const std::uint32_t before = previous_significant(tokens, std::min(start, tokens.size()));
  const TokenKind previous = before < tokens.size() ? tokens.kinds[before] : TokenKind::whitespace;
  if (previous == TokenKind::colon_colon) {
    const std::uint32_t head = previous_significant(tokens, before);
    if (head < tokens.size() && tokens.kinds[head] == TokenKind::identifier) {
      out.module = tree.token_text(head);
      out.context = out.module == "jet" ? CompletionContext::jet : CompletionContext::module_member;
      if (out.context == CompletionContext::jet) out.module = {};
      return out;
    }
  }
  if (previous == TokenKind::colon || previous == TokenKind::thin_arrow) {
    out.context = CompletionContext::type;
    return out;
  }
  // The nodes around the word, or around the token before the cursor, left while the cursor is past their
  // end and they are complete.
  std::vector<std::uint32_t> around;
  if (word < tokens.size()) {
    around = nodes_around(tree, word);
  } else if (before < tokens.size()) {
    around = nodes_around(tree, before);
    while (around.size() > 1) {
      const std::uint32_t node = around.back();
      const Node& n = tree.node(node);
      const bool ends_here = n.end_token == before + 1;
      const bool complete = is_closing(previous) && (!is_delimited(n.kind) || is_closed(tree, node));
      if (!ends_here || !complete) break;
      around.pop_back();
    }
  } else {
    around = {tree.root()};
  }
  out.context = by_node(tree, around, word, before);
  return out;
}

}  // namespace tarnu::syntax
