/*
 * Checks a parsed tree against its structural invariants and compares two trees field by field.
 * Both functions return an empty string on success, or a message naming the first failure found.
 * verify reads tokens, then nodes, then problems, and stops at the first broken rule. It relies on
 * the node array holding each subtree before its root, with the root last, and on tree.children to
 * list a node's children. difference compares tokens, open comments, nodes, problems and problem
 * marks, in that order.
 */
#include "syntax/verify.h"

#include <vector>

namespace tarnu::syntax {

std::string verify(const Tree& tree) {
  const Tokens& tokens = tree.tokens();
  const std::size_t size = tree.text().size();
  // starts holds one more entry than kinds: the closing offset. For the text "ab c" split into
  // "ab", " " and "c", starts is 0, 2, 3, 4, and 4 equals the text size.
  if (tokens.starts.size() != tokens.kinds.size() + 1 || tokens.starts.front() != 0 || tokens.starts.back() != size) {
    return "the tokens do not cover the text";
  }
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    // Strictly rising starts mean no token is empty; with the bounds checked above, the tokens
    // tile the text with no gap or overlap.
    if (tokens.starts[i] >= tokens.starts[i + 1]) return "an empty token at " + std::to_string(i);
  }
  const auto& nodes = tree.nodes();
  if (nodes.empty()) return "no root";
  const Node& root = nodes.back();
  if (root.kind != NodeKind::file || root.first_token != 0 || root.end_token != tokens.size() ||
      root.size != nodes.size()) {
    return "the root does not cover everything";
  }
  std::vector<std::uint32_t> children;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    const std::string where = "node " + std::to_string(i) + ": ";
    // A subtree of size s ending at index i takes indices i-s+1 through i, so s can be at most
    // i+1; a size of 0 would not even count the node itself.
    if (node.size == 0 || node.size > i + 1) return where + "a subtree larger than what precedes it";
    // The only node allowed to cover no token is the root of a text with no tokens at all.
    if (node.first_token >= node.end_token && !(i + 1 == nodes.size() && tokens.size() == 0)) {
      return where + "covers no token";
    }
    if (node.end_token > tokens.size()) return where + "past the last token";
    tree.children(i, children);
    // Starts at 1 for the node itself; each child adds its whole subtree size.
    std::uint32_t total = 1;
    std::uint32_t previous_end = node.first_token;
    for (const std::uint32_t child : children) {
      const Node& c = nodes[child];
      total += c.size;
      // Each child must start at or after the end of the one before it, so children are in order
      // and never overlap; the first child is measured from the parent's own first token.
      if (c.first_token < previous_end || c.end_token > node.end_token) return where + "a child out of place";
      previous_end = c.end_token;
    }
    if (total != node.size) return where + "the subtree sizes do not add up";
  }
  for (const Problem& problem : tree.problems()) {
    // closed_at is held to the text size as well as the span.
    if (problem.span.begin > problem.span.end || problem.span.end > size || problem.closed_at > size) {
      return "a problem outside the text";
    }
  }
  return {};
}

std::string difference(const Tree& a, const Tree& b) {
  if (a.tokens().starts != b.tokens().starts || a.tokens().kinds != b.tokens().kinds) return "the tokens differ";
  if (a.tokens().unterminated_comments != b.tokens().unterminated_comments) return "the open comments differ";
  if (a.nodes().size() != b.nodes().size()) return "the node counts differ";
  for (std::size_t n = 0; n < a.nodes().size(); ++n) {
    const Node& x = a.nodes()[n];
    const Node& y = b.nodes()[n];
    if (x.kind != y.kind || x.first_token != y.first_token || x.end_token != y.end_token || x.size != y.size) {
      return "node " + std::to_string(n) + " differs";
    }
  }
  if (a.problems().size() != b.problems().size()) return "the problem counts differ";
  for (std::size_t p = 0; p < a.problems().size(); ++p) {
    const Problem& x = a.problems()[p];
    const Problem& y = b.problems()[p];
    // Messages are compared by their text, and both messages appear in the result to help find the
    // difference.
    if (x.kind != y.kind || !(x.span == y.span) || x.closed_at != y.closed_at || x.message != y.message) {
      return "problem " + std::to_string(p) + " differs: \"" + std::string(x.message) + "\" at " +
             std::to_string(x.span.begin) + " against \"" + std::string(y.message) + "\" at " +
             std::to_string(y.span.begin);
    }
  }
  if (a.problem_marks() != b.problem_marks()) return "the problem marks differ";
  return "";
}

}  // namespace tarnu::syntax
