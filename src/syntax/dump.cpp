/*
 * Turns kinds and trees into readable text. Three tables map each TokenKind, NodeKind and
 * ProblemKind value to a name by its numeric position. dump walks a subtree recursively, printing
 * a node with children as `(kind child ...)` and a childless node as its kind followed by its
 * quoted source text. Every node's name comes from node_kind_name and every leaf's text from the
 * tree's span_text, so the output depends only on the tree and its text.
 */
#include "syntax/dump.h"

#include <vector>

namespace tarnu::syntax {

std::string_view token_kind_name(TokenKind kind) {
  // Indexed by the enum's numeric value, so the entries must stay in TokenKind's order;
  // punctuation kinds are named by their spelling, e.g. TokenKind::l_paren, value 17, yields "(".
  static constexpr std::string_view names[] = {"whitespace",
                                               "line_comment",
                                               "doc_line_comment",
                                               "block_comment",
                                               "doc_block_comment",
                                               "identifier",
                                               "macro",
                                               "number",
                                               "fn",
                                               "let",
                                               "const",
                                               "mod",
                                               "match",
                                               "type",
                                               "pub",
                                               "true",
                                               "false",
                                               "(",
                                               ")",
                                               "[",
                                               "]",
                                               "{",
                                               "}",
                                               "<",
                                               ">",
                                               ",",
                                               ";",
                                               ":",
                                               "::",
                                               "=",
                                               "=>",
                                               "->",
                                               "...",
                                               "op",
                                               "error"};
  // Catches an enumerator added or removed without a matching name: error is the last TokenKind,
  // so the table needs exactly its value plus one entries.
  static_assert(std::size(names) == static_cast<std::size_t>(TokenKind::error) + 1);
  return names[static_cast<std::size_t>(kind)];
}

std::string_view node_kind_name(NodeKind kind) {
  // Same layout as the token table, in NodeKind order: value 0 maps to "file" and value 1 to
  // "function".
  static constexpr std::string_view names[] = {"file",
                                               "function",
                                               "constant",
                                               "module",
                                               "type_alias",
                                               "item_list",
                                               "parameters",
                                               "parameter",
                                               "type_path",
                                               "type_tuple",
                                               "type_array",
                                               "block",
                                               "let",
                                               "expr_statement",
                                               "expression",
                                               "literal",
                                               "path",
                                               "call",
                                               "macro_call",
                                               "arguments",
                                               "tuple",
                                               "array",
                                               "match",
                                               "match_arms",
                                               "match_arm",
                                               "binding_pattern",
                                               "tuple_pattern",
                                               "variant_pattern",
                                               "literal_pattern",
                                               "error"};
  // Ties the table's length to NodeKind::error being the last enumerator.
  static_assert(std::size(names) == static_cast<std::size_t>(NodeKind::error) + 1);
  return names[static_cast<std::size_t>(kind)];
}

std::string_view problem_kind_name(ProblemKind kind) {
  // Looked up by ProblemKind value: value 0 is "unclosed_delimiter", value 4 "too_deep".
  static constexpr std::string_view names[] = {"unclosed_delimiter", "unexpected_delimiter", "unterminated_comment",
                                               "syntax", "too_deep"};
  return names[static_cast<std::size_t>(kind)];
}

// Starts the recursion at the root, so the whole tree comes out on one line.
std::string dump(const Tree& tree) { return dump(tree, tree.root()); }

std::string dump(const Tree& tree, std::uint32_t node) {
  std::string out;
  // A fresh vector per call, because the recursive calls below would otherwise overwrite the list
  // this loop is still walking.
  std::vector<std::uint32_t> children;
  tree.children(node, children);
  const NodeKind kind = tree.node(node).kind;
  // The leaf test counts child nodes, not tokens: a literal covering `42` prints as literal"42",
  // and a childless node spanning several tokens prints all of their text between the quotes.
  if (children.empty()) {
    out += node_kind_name(kind);
    out += '"';
    out += tree.span_text(tree.span(node));
    out += '"';
    return out;
  }
  // Children are joined by single spaces inside the parentheses, e.g. a let with a pattern and a
  // literal child gives (let binding_pattern"x" literal"1"); the recursion goes as deep as the
  // tree.
  out += '(';
  out += node_kind_name(kind);
  for (const std::uint32_t child : children) {
    out += ' ';
    out += dump(tree, child);
  }
  out += ')';
  return out;
}

}  // namespace tarnu::syntax
