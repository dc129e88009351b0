#include "syntax/verify.h"

#include <vector>

namespace tarnu::syntax {

std::string verify(const Tree& tree) {
  const Tokens& tokens = tree.tokens();
  const std::size_t size = tree.text().size();
  if (tokens.starts.size() != tokens.kinds.size() + 1 || tokens.starts.front() != 0 || tokens.starts.back() != size) {
    return "the tokens do not cover the text";
  }
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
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
    if (node.size == 0 || node.size > i + 1) return where + "a subtree larger than what precedes it";
    if (node.first_token >= node.end_token && !(i + 1 == nodes.size() && tokens.size() == 0)) {
      return where + "covers no token";
    }
    if (node.end_token > tokens.size()) return where + "past the last token";
    tree.children(i, children);
    std::uint32_t total = 1;
    std::uint32_t previous_end = node.first_token;
    for (const std::uint32_t child : children) {
      const Node& c = nodes[child];
      total += c.size;
      if (c.first_token < previous_end || c.end_token > node.end_token) return where + "a child out of place";
      previous_end = c.end_token;
    }
    if (total != node.size) return where + "the subtree sizes do not add up";
  }
  for (const Problem& problem : tree.problems()) {
    if (problem.span.begin > problem.span.end || problem.span.end > size || problem.closed_at > size) {
      return "a problem outside the text";
    }
  }
  return {};
}

}  // namespace tarnu::syntax
