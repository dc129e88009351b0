/*
 * Collects the named items of a tree and resolves a name to the innermost local that declares it,
 * falling back to the items. The items are gathered only on the first lookup, either from a
 * factory given with set_items or by walking each child of the root, and an ItemIndex built once
 * over them maps each name to its first item. Locals live on one stack: enter records its height,
 * declare pushes a local that remembers the one of the same name it shadows, and leave pops back
 * to the mark and restores those. So enter and leave must pair up, and find sees locals before
 * items.
 */
#include "syntax/scopes.h"

#include <algorithm>

#include "syntax/items.h"

namespace tarnu::syntax {
namespace {

// An item with no name token adds nothing, and any kind other than function, constant or type
// alias is recorded as a module.
void add_binding(const Tree& tree, std::uint32_t item, std::vector<Binding>& out) {
  const std::uint32_t name = item_name_token(tree, item);
  if (name == kNoToken) return;
  const NodeKind kind = tree.node(item).kind;
  const BindingKind binding = kind == NodeKind::function     ? BindingKind::function
                              : kind == NodeKind::constant   ? BindingKind::constant
                              : kind == NodeKind::type_alias ? BindingKind::type_alias
                                                             : BindingKind::module;
  out.push_back({tree.token_text(name), binding, name});
}

// Appends the items among the children of `parent` (a module's item list), last first, a module's members
// before the module: reversed, they are in document order. The children are found by stepping back through
// the post-order nodes, so that nothing is allocated.
void collect_backwards(const Tree& tree, std::uint32_t parent, std::vector<Binding>& out);

void collect_item_backwards(const Tree& tree, std::uint32_t item, std::vector<Binding>& out) {
  const NodeKind kind = tree.node(item).kind;
  if (!is_item(kind)) return;
  if (kind == NodeKind::module) {
    // Nodes are in post-order and a node's size counts itself and its descendants, so its subtree
    // fills [item + 1 - size, item]; a module of size 4 at 10 has its parts at 7 to 9.
    const std::uint32_t first = item + 1 - tree.node(item).size;
    for (std::uint32_t part = item; part > first;) {
      --part;
      if (tree.node(part).kind == NodeKind::item_list) collect_backwards(tree, part, out);
      // `part` now stands on a child's own last index; subtracting its size minus one reaches its
      // first node, so the next decrement lands on the previous sibling.
      part -= tree.node(part).size - 1;
    }
  }
  add_binding(tree, item, out);
}

void collect_backwards(const Tree& tree, std::uint32_t parent, std::vector<Binding>& out) {
  const std::uint32_t first_child = parent + 1 - tree.node(parent).size;
  for (std::uint32_t child = parent; child > first_child;) {
    --child;
    collect_item_backwards(tree, child, out);
    child -= tree.node(child).size - 1;
  }
}

}  // namespace

// Only the range appended here is reversed, which leaves what `out` already held in place.
void collect_items(const Tree& tree, std::uint32_t child, std::vector<Binding>& out) {
  const std::size_t first = out.size();
  collect_item_backwards(tree, child, out);
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

const std::vector<Binding>& Scopes::items() {
  if (collected_) return items_;
  // Set before the factory runs, so a failed or empty result is not retried and an empty tree is
  // collected once.
  collected_ = true;
  if (make_items_) {
    items_ = make_items_();
    return items_;
  }
  const auto& children = tree_.root_children();
  items_.reserve(children.size() + 16);
  for (const std::uint32_t child : children) collect_items(tree_, child, items_);
  return items_;
}

ItemIndex::ItemIndex(const std::vector<Binding>& items) {
  names_.reserve(items.size());
  first_.reserve(items.size());
  // The first declaration of a name wins.
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    // A repeated name is skipped, so a name's number indexes `first_` with the position of its
    // first item.
    if (names_.find(items[i].name) != NameTable::kNone) continue;
    names_.add(store_.keep(items[i].name));
    first_.push_back(i);
  }
}

const Binding* Scopes::item(std::string_view name) {
  const std::vector<Binding>& all = items();
  // Built on the first lookup unless share_items supplied one; it is then kept for every later
  // lookup.
  if (!index_) index_ = std::make_shared<const ItemIndex>(all);
  const std::uint32_t found = index_->find(name);
  return found == NameTable::kNone ? nullptr : &all[found];
}

std::uint32_t Scopes::add_id(std::string_view name) {
  const std::uint32_t id = names_.add(name);
  // A name seen for the first time gets the next number, which equals innermost_.size() only then,
  // so its slot is added holding kNone.
  if (id == innermost_.size()) innermost_.push_back(kNone);
  return id;
}

void Scopes::declare(std::string_view name, BindingKind kind, std::uint32_t token) {
  const std::uint32_t id = add_id(name);
  locals_.push_back({{name, kind, token}, innermost_[id], id});
  // Saving the previous innermost in `shadowed` lets leave restore it.
  innermost_[id] = locals_.size() - 1;
}

void Scopes::leave() {
  const std::size_t mark = marks_.back();
  marks_.pop_back();
  while (locals_.size() > mark) {
    // Popping newest first unwinds each shadowing chain in the reverse of its declarations.
    innermost_[locals_.back().id] = locals_.back().shadowed;
    locals_.pop_back();
  }
}

const Binding* Scopes::find(std::string_view name) {
  if (const std::uint32_t id = names_.find(name); id != NameTable::kNone && innermost_[id] != kNone) {
    return &locals_[innermost_[id]].binding;
  }
  return item(name);
}

const Binding* Scopes::find_item(std::string_view name) { return item(name); }

}  // namespace tarnu::syntax
