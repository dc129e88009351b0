/*
 * Answers small structural questions about parsed trees: it classifies node kinds, recognises
 * built-in type and constructor names, and locates tokens and nodes. The token helpers read the
 * tree's token kinds directly and skip trivia with next_significant, which item_name_token builds
 * on. is_closed reads a delimited node's first and last tokens and the node stored just before it.
 * nodes_around descends from the root through children to find the nodes covering a token.
 */
#include "syntax/items.h"

#include <algorithm>
#include <array>

namespace tarnu::syntax {

bool is_item(NodeKind kind) {
  return kind == NodeKind::function || kind == NodeKind::constant || kind == NodeKind::module ||
         kind == NodeKind::type_alias;
}

bool is_type(NodeKind kind) {
  return kind == NodeKind::type_path || kind == NodeKind::type_tuple || kind == NodeKind::type_array;
}

bool is_pattern(NodeKind kind) {
  return kind == NodeKind::binding_pattern || kind == NodeKind::tuple_pattern || kind == NodeKind::variant_pattern ||
         kind == NodeKind::literal_pattern;
}

namespace {
// The order builtin_types hands out; is_builtin_type checks the same 25 names with its own switch,
// so a name added here must be added there too.
constexpr std::array<std::string_view, 25> builtin_type_names = {
    "u1",        "u2",     "u4",       "u8",       "u16",    "u32",       "u64",  "u128", "u256",
    "bool",      "Ctx8",   "Distance", "Duration", "Either", "Height",    "List", "Lock", "Message",
    "Message64", "Option", "Point",    "Pubkey",   "Scalar", "Signature", "Time"};
}  // namespace

// A switch on the first byte leaves a compare or two: every type name and identifier of a contract is asked.
bool is_builtin_type(std::string_view name) {
  // Every built-in name has at least two bytes, so the empty string and one-letter names are
  // rejected before name[0] is read.
  if (name.size() < 2) return false;
  // Example: "u16" goes to case 'u' and matches on the fifth comparison; "uint" goes there too and
  // fails all nine, returning false.
  switch (name[0]) {
    case 'u':
      return name == "u1" || name == "u2" || name == "u4" || name == "u8" || name == "u16" || name == "u32" ||
             name == "u64" || name == "u128" || name == "u256";
    case 'b': return name == "bool";
    case 'C': return name == "Ctx8";
    case 'D': return name == "Distance" || name == "Duration";
    case 'E': return name == "Either";
    case 'H': return name == "Height";
    case 'L': return name == "List" || name == "Lock";
    case 'M': return name == "Message" || name == "Message64";
    case 'O': return name == "Option";
    case 'P': return name == "Point" || name == "Pubkey";
    case 'S': return name == "Scalar" || name == "Signature";
    case 'T': return name == "Time";
    default: return false;
  }
}

std::span<const std::string_view> builtin_types() { return builtin_type_names; }

bool is_variant(std::string_view name) { return name == "Left" || name == "Right" || name == "Some" || name == "None"; }

// The kinds is_closed is meant for; it takes such a node's first token as its opening delimiter.
bool is_delimited(NodeKind kind) {
  switch (kind) {
    case NodeKind::block:
    case NodeKind::item_list:
    case NodeKind::match_arms:
    case NodeKind::parameters:
    case NodeKind::arguments:
    case NodeKind::tuple:
    case NodeKind::array:
    case NodeKind::type_tuple:
    case NodeKind::type_array:
    case NodeKind::tuple_pattern: return true;
    default: return false;
  }
}

std::uint32_t next_significant(const Tree& tree, std::uint32_t token, std::uint32_t end) {
  const auto& kinds = tree.tokens().kinds;
  while (token < end && is_trivia(kinds[token])) ++token;
  return token;
}

std::uint32_t item_name_token(const Tree& tree, std::uint32_t item) {
  const Node& node = tree.node(item);
  const auto& kinds = tree.tokens().kinds;
  // `pub`, the keyword, the name: the parser takes an identifier right after the keyword as the name, so
  // that no child can begin there.
  const std::uint32_t end = node.end_token;
  std::uint32_t token = next_significant(tree, node.first_token, end);
  if (token < end && kinds[token] == TokenKind::kw_pub) token = next_significant(tree, token + 1, end);
  // An item holding only `pub` and trivia has no keyword to step past.
  if (token >= end) return kNoToken;
  // Example: for `pub fn main(...)` the first significant token is `pub`, skipped to `fn`, and the
  // next one after `fn` is `main`; for `fn (` the token after the keyword is no identifier and
  // kNoToken is returned.
  token = next_significant(tree, token + 1, end);
  return token < end && kinds[token] == TokenKind::identifier ? token : kNoToken;
}

bool is_closed(const Tree& tree, std::uint32_t node) {
  const Node& n = tree.node(node);
  const TokenKind opener = tree.tokens().kinds[n.first_token];
  // Only parentheses and brackets are told apart; any other opener, a brace included, expects `}`.
  const TokenKind closer = opener == TokenKind::l_paren     ? TokenKind::r_paren
                           : opener == TokenKind::l_bracket ? TokenKind::r_bracket
                                                            : TokenKind::r_brace;
  // With end_token at most first_token + 1 the node holds nothing past its opener, so it cannot
  // have been closed.
  if (n.end_token <= n.first_token + 1 || tree.tokens().kinds[n.end_token - 1] != closer) return false;
  // The closer must be the node's own, not the last one of its last child.
  return n.size == 1 || tree.node(node - 1).end_token < n.end_token;
}

std::vector<std::uint32_t> nodes_around(const Tree& tree, std::uint32_t token) {
  // The root covers every token, so the path always starts with it.
  std::vector<std::uint32_t> path{tree.root()};
  std::vector<std::uint32_t> children;
  // Each pass moves one level down into the first child whose range [first_token, end_token) holds
  // `token`; a token that no child covers ends the walk at the current node. Example: for a token
  // inside a function's block the path runs root, function, block and on to the innermost node
  // holding it.
  for (bool descended = true; descended;) {
    descended = false;
    tree.children(path.back(), children);
    for (const std::uint32_t child : children) {
      const Node& node = tree.node(child);
      if (node.first_token <= token && token < node.end_token) {
        path.push_back(child);
        descended = true;
        break;
      }
    }
  }
  return path;
}

}  // namespace tarnu::syntax
