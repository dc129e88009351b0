// What the protocol side asks of a contract's structure: the outline, the folding ranges, the chain of
// enclosing ranges at an offset and the semantic tokens. All spans are byte spans of the tree's text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/tree.h"

namespace tarnu::syntax {

enum class SymbolKind { function, constant, module, type_alias };

// functions: detail = the parameter list and return type as written, white space runs collapsed to one
// space, e.g. "(pubkey: Pubkey, sig: Signature) -> u256" (no "-> ..." when there is none); constants: the
// type's text; modules: their items (constants) as children, detail empty; type aliases: the aliased type.
// range = the item with its doc comments; selection = the name.
struct Symbol {
  SymbolKind kind;
  std::string name;
  std::string detail;
  Span range;
  Span selection;
  std::vector<Symbol> children;
};

// The items in document order; an item with no name is left out.
std::vector<Symbol> outline(const Tree& tree);
// The symbol of one node of the outline's level (a child of the root), if it is an item with a name.
std::optional<Symbol> item_symbol(const Tree& tree, std::uint32_t item);

enum class FoldKind { region, comment };

// Delimited folds (blocks, module and match bodies, parameter, argument, tuple and array lists): span.begin
// is the opening delimiter's offset and span.end that OF the closing delimiter, or the text's end when it is
// unclosed. Comments (a block comment; a run of two or more line comments, each alone on its line, on
// consecutive lines): from the first comment's start to the last one's end.
struct Fold {
  Span span;
  FoldKind kind;
  bool delimited;
};

// All of them, in order of span.begin; whether one spans lines is for the caller to judge.
std::vector<Fold> folds(const Tree& tree);
// Those that begin in one stretch of the text: the folds of the nodes [first_node, end_node) and of the
// comments among the tokens [first_token, end_token), in the same order. A run of line comments that began
// before first_token is left out, though some of its comments are among the tokens.
std::vector<Fold> folds_in(const Tree& tree, std::uint32_t first_node, std::uint32_t end_node,
                           std::uint32_t first_token, std::uint32_t end_token);
// The same into `out` (emptied first), whose room serves stretch after stretch.
void folds_in(const Tree& tree, std::uint32_t first_node, std::uint32_t end_node, std::uint32_t first_token,
              std::uint32_t end_token, std::vector<Fold>& out);

// The enclosing ranges at a byte offset, innermost first: the token there, then the nodes around it, up to
// the whole text [0, size). Each strictly contains the one before. In white space the chain starts at the
// innermost node around it; an offset right after a token (and not inside another) counts as on it.
std::vector<Span> selection_chain(const Tree& tree, std::size_t offset);

enum class TokenType {
  namespace_,
  type,
  function,
  parameter,
  variable,
  enum_member,
  keyword,
  macro,
  number,
  comment,
  operator_
};
inline constexpr std::string_view token_type_names[] = {"namespace", "type",       "function", "parameter",
                                                        "variable",  "enumMember", "keyword",  "macro",
                                                        "number",    "comment",    "operator"};
enum TokenModifier : std::uint32_t { declaration = 1, readonly = 2, documentation = 4, default_library = 8 };
inline constexpr std::string_view token_modifier_names[] = {"declaration", "readonly", "documentation",
                                                            "defaultLibrary"};

struct SemanticToken {
  Span span;
  TokenType type;
  std::uint32_t modifiers;
  friend bool operator==(const SemanticToken&, const SemanticToken&) = default;
};

// In document order, not overlapping, none empty. Identifiers are classified through a lexical scope walk
// (see scopes.h); one that names nothing known gets no token. A comment over several lines is one token.
std::vector<SemanticToken> semantic_tokens(const Tree& tree);

// A list of semantic tokens held as runs of the lists of earlier versions, each run with the shift of its
// offsets (modulo 2^32, as reparse's byte shift): a version classified again from the one before copies
// none of the tokens the edit kept or moved, only the runs that hold them. The runs are kept few: past
// kMaxRuns, or when the lists they share hold much more than the runs use, they are copied into one list.
class SemanticTokenRuns {
 public:
  SemanticTokenRuns() = default;
  explicit SemanticTokenRuns(std::vector<SemanticToken> tokens);

  std::uint32_t size() const { return size_; }
  SemanticToken operator[](std::uint32_t index) const;
  // The index of the first token from `from` on that starts at or after `offset` (size() when none does).
  std::uint32_t first_from(std::uint32_t offset, std::uint32_t from = 0) const;
  // Calls `visit` with each token in [first, end), in order.
  template <class Visit> void for_each(std::uint32_t first, std::uint32_t end, Visit visit) const;
  std::vector<SemanticToken> flat() const;
  friend bool operator==(const SemanticTokenRuns& a, const SemanticTokenRuns& b) { return a.flat() == b.flat(); }

  // Appends the tokens [first, end) of `other` with their offsets moved by `shift`, or new tokens.
  void append(const SemanticTokenRuns& other, std::uint32_t first, std::uint32_t end, std::uint32_t shift);
  void append(std::vector<SemanticToken> tokens);
  // Copies the runs into one list when they are many or share lists much larger than what they use.
  void compact();

  static constexpr std::size_t kMaxRuns = 16;

 private:
  struct Run {
    std::shared_ptr<const std::vector<SemanticToken>> list;
    std::uint32_t begin;  // in `list`
    std::uint32_t end;
    std::uint32_t shift;
    std::uint32_t first;  // the index of the run's first token in the whole
  };
  std::size_t run_of(std::uint32_t index) const;
  // Where in its list `run` holds the tokens of [first, end) that it holds: [from, to).
  struct Slice {
    std::uint32_t from;
    std::uint32_t to;
  };
  static Slice slice(const Run& run, std::uint32_t first, std::uint32_t end) {
    const std::uint32_t last = run.begin + (end - run.first);
    return {run.begin + (first > run.first ? first - run.first : 0), last < run.end ? last : run.end};
  }

  std::vector<Run> runs_;
  std::uint32_t size_ = 0;
};

template <class Visit> void SemanticTokenRuns::for_each(std::uint32_t first, std::uint32_t end, Visit visit) const {
  if (first >= end) return;
  for (std::size_t r = run_of(first); r < runs_.size() && runs_[r].first < end; ++r) {
    const Run& run = runs_[r];
    const auto [from, to] = slice(run, first, end);
    const SemanticToken* token = run.list->data() + from;
    for (const SemanticToken* stop = run.list->data() + to; token != stop; ++token) {
      visit(SemanticToken{{token->span.begin + run.shift, token->span.end + run.shift}, token->type, token->modifiers});
    }
  }
}

// How the tokens of a set classified again relate to the set before: the first `kept` are the same, and from
// `old_after` and `new_after` on they are the same again, moved.
struct TokenReuse {
  std::uint32_t kept = 0;
  std::uint32_t old_after = 0;
  std::uint32_t new_after = 0;
};

class ItemIndex;
// The semantic tokens of a tree with what their names were classified against: the items' names and kinds,
// and where the items of each child of the root end among them.
struct SemanticTokenSet {
  SemanticTokenRuns tokens;
  struct Item {
    Span name;
    std::uint32_t token;  // the name's
    std::uint8_t kind;
    friend bool operator==(const Item&, const Item&) = default;
  };
  std::vector<Item> items;
  std::vector<std::uint32_t> item_ends;
  std::string_view text;            // the tree's, of which the names are spans
  std::uint32_t tree_tokens = 0;    // how many tokens the tree has
  std::optional<TokenReuse> reuse;  // when made from a set before
  // The items' names as looked up (see scopes.h), for a later set whose items are the same; null when
  // nothing was looked up, or for a text too large to keep it.
  std::shared_ptr<const ItemIndex> item_index;
};
SemanticTokenSet classify(const Tree& tree);
// The same for a tree that reparse made from the one `before` was made of (which, with its text, must still
// be alive): the tokens of what was not parsed again are copied, moved, when the items are what they were.
SemanticTokenSet classify(const Tree& tree, const SemanticTokenSet& before);
// The same for a tree related to the one `before` was made of by `reuse` (over several versions, see compose).
SemanticTokenSet classify(const Tree& tree, const SemanticTokenSet& before, const ItemReuse& reuse);

}  // namespace tarnu::syntax
