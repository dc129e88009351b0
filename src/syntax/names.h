// Name resolution: which declaration every name of a contract stands for, resolved once per tree.
//
// Scopes: top-level functions, constants and type aliases are known in the whole document; a module's
// constants as MODULE::NAME everywhere and by their bare name inside the module; parameters in their
// function's body; a `let` binding from the statement after it to the end of its block (a later `let` of the
// same name shadows it from there on); a match arm's binders in that arm. Names are looked up by position:
// a type name finds a type alias, a callee a function, a bare name in an expression a local, then a constant
// (of the enclosing module first), then a function. Jets, built-in types and the constructors Left, Right,
// Some and None stand for no declaration, and a name that finds nothing has no occurrence. When a name is
// defined twice at one level the first definition wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tree.h"

namespace tarnu::syntax {

enum class DeclarationKind {
  function,
  constant,
  type_alias,
  module,
  module_constant,
  parameter,
  let_binding,
  match_binder
};

inline constexpr std::uint32_t kNoDeclaration = UINT32_MAX;

struct Declaration {
  DeclarationKind kind;
  Span name;  // the name alone
  // function, constant, type alias, module, module constant: the whole item with its doc comment;
  // parameter: `name: Type`; let binding: the whole let statement; match binder: the arm's pattern.
  Span full;
  // The declared type's text where there is one: parameter, let with a type, constant, module constant,
  // alias target.
  std::optional<Span> type;
  // module constant: its module; parameter, let binding, match binder: the enclosing function
  // (kNoDeclaration at top level).
  std::uint32_t container = kNoDeclaration;
};

struct Occurrence {
  Span name;
  std::uint32_t declaration;
  bool is_declaration;
};

class Names {
 public:
  // Resolves every name of the tree; keeps a reference to it, so the tree must outlive this.
  explicit Names(const Tree& tree);
  // The same for a tree that reparse made from `before.tree()` (which must still be alive): the items it
  // copied are not resolved again, their names are copied, unless the items' declarations changed.
  Names(const Tree& tree, const Names& before);

  const std::vector<Declaration>& declarations() const { return declarations_; }
  // Every resolved name, declarations included, in document order.
  const std::vector<Occurrence>& occurrences() const { return occurrences_; }

  // The declaration that the name token touching `offset` (inside it or right at its end) declares or
  // refers to.
  std::optional<std::uint32_t> at(std::size_t offset) const;
  // The occurrences of one declaration, in document order, its declaration included.
  std::vector<Occurrence> occurrences_of(std::uint32_t declaration) const;
  // How many there are: occurrences_of(declaration).size() without building the list.
  std::size_t occurrence_count(std::uint32_t declaration) const {
    if (declaration >= declarations_.size()) return 0;
    const Index& by = index();
    return by.first_of[declaration + 1] - by.first_of[declaration];
  }
  // The declarations whose name is visible at `offset`, innermost first, shadowed ones left out: locals,
  // then the constants of the module around the offset, then the top-level items in document order.
  std::vector<std::uint32_t> visible_at(std::size_t offset) const;
  // Why renaming `declaration` to `new_name` is refused, or nothing when it is safe. The rename is applied to
  // a copy of the text, which is parsed and resolved again: it is safe when every name still stands for the
  // same declaration as before, and no name that stood for nothing comes to stand for one.
  std::optional<std::string> rename_conflict(std::uint32_t declaration, std::string_view new_name) const;

  // A function's parameters in order (a second one of the same name included), for signatures and hints.
  std::vector<std::uint32_t> parameters_of(std::uint32_t function) const;

  // Made from names before, whose items declared what these declare: every name outside the items parsed
  // again stands for what it stood for there.
  bool items_as_before() const { return items_as_before_; }

  // The items' declarations are [0, item_count()), in document order (a module's constants after it); the
  // locals follow.
  std::uint32_t item_count() const { return item_count_; }
  // Whether an item's declaration is the one its name stands for at its level: false for a later definition
  // of a function, constant, type alias or module constant defined before (of the same name in the same
  // table: module constants are told apart by their module's name).
  bool is_first_definition(std::uint32_t item) const;
  // What the root's children [first, end) hold, as runs [begin, end): their items' declarations, their
  // locals' declarations, and the occurrences of names in them (every occurrence of those locals among them).
  struct ChildNames {
    Span items;
    Span locals;
    Span occurrences;
  };
  ChildNames of_children(std::uint32_t first, std::uint32_t end) const;
  const Tree& tree() const { return *tree_; }

 private:
  friend class Resolver;

  const Tree* tree_;
  std::vector<Declaration> declarations_;
  std::vector<Occurrence> occurrences_;
  // Where each declaration's bare name can be used, both ends included: a local's scope, a module
  // constant's module body; empty (begin > end) for the top-level items, known everywhere.
  std::vector<Span> visible_;
  // The occurrences of each declaration and the parameters of each function, made on first need: the
  // checks made after every change need neither. A Names is used by one thread at a time (the connection's
  // that made its version), so that making it needs no lock.
  struct Index {
    // The occurrences of declaration d are occurrences_[by_declaration[i]] for i in
    // [first_of[d], first_of[d + 1]).
    std::vector<std::uint32_t> first_of;
    std::vector<std::uint32_t> by_declaration;
    struct ParameterRun {
      std::uint32_t function;
      std::uint32_t first;
      std::uint32_t end;
    };
    std::vector<ParameterRun> parameter_runs;  // sorted by function
  };
  const Index& index() const;
  mutable std::shared_ptr<const Index> index_;
  // The items' declarations come first, the others (locals) follow in the order of the walk; for each child
  // of the root, where its declarations and occurrences end.
  std::uint32_t item_count_ = 0;
  bool items_as_before_ = false;
  struct ItemMark {
    std::uint32_t declarations_end;
    std::uint32_t occurrences_end;
  };
  std::vector<ItemMark> item_marks_;
  // For each child of the root, where its items' declarations end (among the first item_count_).
  std::vector<std::uint32_t> item_ends_;
  // The items' names for the lookups of the walk, with their own copy of the names: a later version whose
  // items declare the same shares them.
  struct ItemTables;
  std::shared_ptr<const ItemTables> item_tables_;

  friend std::string difference(const Names& a, const Names& b);
};

// Empty when two resolutions are the same in every respect; else the first difference.
std::string difference(const Names& a, const Names& b);

// A sentence naming a declaration, as in messages: "the parameter `total` of `sum`", "the function `f`".
std::string describe(const Names& names, std::uint32_t declaration);

}  // namespace tarnu::syntax
