// The syntax tree of a contract and the tolerant parser that builds it.
//
// The parser never fails and never loses text: every token belongs to the root or to exactly one innermost
// node. What it cannot make sense of becomes an error node and a Problem; expression forms it does not know
// (binary operators and the like) are kept quietly inside an `expression` node.
//
// The nodes live in one array in post-order (children before their parent, the root last). A node covers a
// run of tokens [first_token, end_token) and knows the size of its subtree, so that its last child is the node
// right before it and each earlier child sits `size` nodes before the next one. The tokens a node covers that
// no child covers are its own (keywords, names, punctuation, comments).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "syntax/lexer.h"

namespace tarnu::syntax {

enum class NodeKind : std::uint8_t {
  file,
  // Items; their name is their first own identifier token, their doc comments their first tokens.
  function,    // own: pub fn NAME -> ; children: parameters, return type, block
  constant,    // own: pub const NAME : = ; ; children: type, expression
  module,      // own: pub mod NAME ; children: item_list
  type_alias,  // own: pub type NAME = ; ; children: type
  item_list,   // a module's body `{ items }`
  parameters,  // `( param, ... )`
  parameter,   // own: NAME : ; child: type
  // Types.
  type_path,   // own: the path's segments and `::`, `<`, `>` and commas; children: the generic arguments
  type_tuple,  // `( T, ... )`
  type_array,  // `[ T ; N ]`; own: everything but T
  // Statements.
  block,           // `{ statements }`
  let_statement,   // own: let : = ; ; children: pattern, type, expression
  expr_statement,  // an expression and its `;` if any
  // Expressions.
  expression,  // a run of operands and operators, or a form the parser does not know
  literal,     // a number, true, false or the placeholder `...`
  path,        // own: segments and `::`
  call,        // children: path, arguments
  macro_call,  // own: the macro token; child: arguments
  arguments,   // `( expr, ... )`
  tuple,       // `( expr, ... )`, a parenthesised expression too
  array,       // `[ expr, ... ]`
  match,       // own: match; children: scrutinee, match_arms
  match_arms,  // `{ arm, ... }`
  match_arm,   // own: => , ; children: pattern, expression
  // Patterns.
  binding_pattern,  // own: a name or `_`
  tuple_pattern,    // `( pattern, ... )`
  variant_pattern,  // own: Left / Right / Some / None and the parentheses; child: the pattern inside
  literal_pattern,  // true, false, a number
  // What could not be made sense of.
  error,
};

enum class ProblemKind : std::uint8_t {
  unclosed_delimiter,    // span: the opening delimiter; closed_at: where the parser closed it
  unexpected_delimiter,  // a closing delimiter with nothing open or of the wrong kind
  unterminated_comment,  // span: from "/*" to the end of the text
  syntax,                // something no valid contract could have; message says what to do
  too_deep,              // nesting past the parser's depth limit: the rest of it is one error node
};

struct Problem {
  ProblemKind kind;
  Span span;
  std::uint32_t closed_at = 0;  // unclosed_delimiter only
  std::string_view message;     // a static text
};

struct Node {
  NodeKind kind;
  std::uint32_t first_token;
  std::uint32_t end_token;
  std::uint32_t size;  // the number of nodes in its subtree, itself included
  friend bool operator==(const Node&, const Node&) = default;
};

// How the children of a reparsed tree's root relate to those of the tree it was made from: the first `kept`
// are the same; from `old_after` and `new_after` on they are the same again, moved by `byte_shift` bytes
// (modulo 2^32); the ones between were parsed again. In tokens: the parse began at `start` and found the
// rest as it was from `resume` on (UINT32_MAX when it went to the end).
struct ItemReuse {
  std::uint32_t kept = 0;
  std::uint32_t old_after = 0;
  std::uint32_t new_after = 0;
  std::uint32_t byte_shift = 0;
  std::uint32_t start = 0;
  std::uint32_t resume = UINT32_MAX;

  // The index in the tree reparsed from of the root's child `index`, when it was kept or moved.
  std::optional<std::uint32_t> old_child(std::uint32_t index) const {
    if (index < kept) return index;
    if (index >= new_after) return index - new_after + old_after;
    return std::nullopt;
  }
};

class Tree {
 public:
  // The nodes and the root's children, which hold token numbers only: a tree reparsed with as many tokens
  // and the same nodes (an edit inside a name, a number or a comment) shares them with the tree before.
  struct Structure {
    std::vector<Node> nodes;
    std::vector<std::uint32_t> root_children;  // found once (see root_children())
  };

  Tree(std::string_view text, Tokens tokens, std::vector<Node> nodes, std::vector<Problem> problems,
       std::vector<std::uint32_t> problem_marks, std::optional<ItemReuse> reuse = std::nullopt);
  Tree(std::string_view text, Tokens tokens, std::shared_ptr<const Structure> structure, std::vector<Problem> problems,
       std::vector<std::uint32_t> problem_marks, std::optional<ItemReuse> reuse);

  std::string_view text() const { return text_; }
  const Tokens& tokens() const { return tokens_; }
  const std::vector<Node>& nodes() const { return structure_->nodes; }
  const std::shared_ptr<const Structure>& structure() const { return structure_; }
  // In order of span.begin; problems at the same offset in the order the parser met them.
  const std::vector<Problem>& problems() const { return problems_; }
  // For each child of the root, in order, how many problems the parser had reported when it was done with
  // it (lexer problems not counted): what reparse needs to tell the problems of the items apart.
  const std::vector<std::uint32_t>& problem_marks() const { return problem_marks_; }
  // For a tree made by reparse: how its items relate to those of the tree it was made from.
  const std::optional<ItemReuse>& reuse() const { return reuse_; }

  std::uint32_t root() const { return static_cast<std::uint32_t>(structure_->nodes.size() - 1); }
  const Node& node(std::uint32_t index) const { return nodes_[index]; }
  Span span(std::uint32_t index) const {
    return {tokens_.starts[nodes_[index].first_token], tokens_.starts[nodes_[index].end_token]};
  }
  std::string_view token_text(std::uint32_t token) const {
    return text_.substr(tokens_.starts[token], tokens_.starts[token + 1] - tokens_.starts[token]);
  }
  std::string_view span_text(Span span) const { return text_.substr(span.begin, span.end - span.begin); }

  // The root's children (the items of the file and what lies between them), in document order.
  const std::vector<std::uint32_t>& root_children() const { return structure_->root_children; }
  // The children of a node, in document order, in `out` (cleared first).
  void children(std::uint32_t index, std::vector<std::uint32_t>& out) const;
  // The same appended to `out`, for walks that keep every level's children on one stack.
  void append_children(std::uint32_t index, std::vector<std::uint32_t>& out) const;

  // Bytes held by the tree, tokens included (capacities, not sizes).
  std::size_t memory_bytes() const;

 private:
  std::string_view text_;
  Tokens tokens_;
  // The root's children are found once: the walk from one to the next jumps across the whole node array, a
  // cache miss a step in a large document, and most features start from them.
  std::shared_ptr<const Structure> structure_;
  const Node* nodes_;  // structure_'s, which does not move
  std::vector<Problem> problems_;
  std::vector<std::uint32_t> problem_marks_;
  std::optional<ItemReuse> reuse_;
};

// Keeps a view of the text: it must outlive the tree and stay put.
Tree parse(std::string_view text);
// The same as parse(text), made from the tree of an earlier version of the text: only the items around what
// changed are parsed again, the others are copied. `old` and its text are only read during the call.
Tree reparse(const Tree& old, std::string_view text);
// The same, with where the texts differ found already.
Tree reparse(const Tree& old, std::string_view text, const TextEdit& change);

// How `newest` relates to `oldest`, through `middle`: `newer` relates `newest` to `middle`, `older` relates
// `middle` to `oldest`. What both kept is kept, what both found again is found again.
ItemReuse compose(const ItemReuse& newer, const Tree& newest, const Tree& middle, const ItemReuse& older,
                  const Tree& oldest);

}  // namespace tarnu::syntax
