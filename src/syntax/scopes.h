// Lexical scopes: the names an identifier can refer to at a point of the tree. Items (functions, constants,
// type aliases, modules, and the constants of modules by their bare names) are known everywhere; locals
// (parameters, `let` bindings, match binders) from their declaration to the end of the scope that holds them.
// The semantic tokens walk with it; a resolver for definitions and references can grow from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "syntax/name_hash.h"
#include "syntax/tree.h"

namespace tarnu::syntax {

enum class BindingKind : std::uint8_t { function, constant, type_alias, module, parameter, variable };

struct Binding {
  std::string_view name;
  BindingKind kind;
  std::uint32_t token;  // the declaring name token
};

// The first item of each name, with its own copy of the names: scopes over a later version whose items are
// the same (the same names and kinds, in the same order) share it.
class ItemIndex {
 public:
  explicit ItemIndex(const std::vector<Binding>& items);
  // The position among the items of the first one of that name, or NameTable::kNone.
  std::uint32_t find(std::string_view name) const {
    const std::uint32_t id = names_.find(name);
    return id == NameTable::kNone ? id : first_[id];
  }

 private:
  NameStore store_;
  NameTable names_;
  std::vector<std::uint32_t> first_;  // by the name's number
};

// The items of one child of the root, in document order (a module before its constants), appended to `out`.
void collect_items(const Tree& tree, std::uint32_t child, std::vector<Binding>& out);

class Scopes {
 public:
  // The tree's items are collected on the first lookup of one: a walk over comments and white space (an edit
  // of a comment) looks nothing up.
  explicit Scopes(const Tree& tree) : tree_(tree) {}

  // The tree's items, collected already (collect_items for every child of the root, in order).
  void set_items(std::vector<Binding> items) {
    items_ = std::move(items);
    collected_ = true;
  }
  // The same, made by `make` on the first lookup of one instead of collected from the tree.
  void set_items(std::function<std::vector<Binding>()> make) { make_items_ = std::move(make); }
  // Looks the items up in `index`, made for items the same as these.
  void share_items(std::shared_ptr<const ItemIndex> index) { index_ = std::move(index); }
  // The index of the items, made for the lookups so far; null when nothing was looked up.
  const std::shared_ptr<const ItemIndex>& item_index() const { return index_; }

  void enter() { marks_.push_back(locals_.size()); }
  void leave();
  void declare(std::string_view name, BindingKind kind, std::uint32_t token);

  // The items, in document order.
  const std::vector<Binding>& items();

  // The innermost local of that name, else the item; nullptr when nothing is called so.
  const Binding* find(std::string_view name);
  const Binding* find_item(std::string_view name);

 private:
  const Tree& tree_;
  std::vector<Binding> items_;  // in document order, once collected
  bool collected_ = false;
  std::function<std::vector<Binding>()> make_items_;
  // Every local in scope, innermost last; each remembers the one it shadows, and `innermost_` (by the name's
  // number) gives the newest of each name, so that a lookup costs the same however many locals there are.
  struct Local {
    Binding binding;
    std::size_t shadowed;
    std::uint32_t id;
  };
  static constexpr std::size_t kNone = SIZE_MAX;

  // Adds a local's name to `names_`, with room for it in the array indexed by its number.
  std::uint32_t add_id(std::string_view name);
  // The first item of that name, indexing the items on the first lookup: a walk over comments and white
  // space (an edit of a comment) looks nothing up.
  const Binding* item(std::string_view name);

  NameTable names_;  // the locals' names
  std::vector<Local> locals_;
  std::vector<std::size_t> innermost_;  // by name number; kNone when no local of that name is in scope
  std::vector<std::size_t> marks_;
  std::shared_ptr<const ItemIndex> index_;
};

}  // namespace tarnu::syntax
