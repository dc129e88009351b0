#include "syntax/scopes.h"

#include <algorithm>

#include "syntax/items.h"

namespace tarnu::syntax {
namespace {

void collect_items(const Tree& tree, std::uint32_t parent, std::vector<Binding>& out) {
  std::vector<std::uint32_t> items;
  tree.children(parent, items);
  for (const std::uint32_t item : items) {
    const NodeKind kind = tree.node(item).kind;
    if (!is_item(kind)) continue;
    const std::uint32_t name = item_name_token(tree, item);
    if (name != kNoToken) {
      const BindingKind binding = kind == NodeKind::function     ? BindingKind::function
                                  : kind == NodeKind::constant   ? BindingKind::constant
                                  : kind == NodeKind::type_alias ? BindingKind::type_alias
                                                                 : BindingKind::module;
      out.push_back({tree.token_text(name), binding, name});
    }
    if (kind == NodeKind::module) {
      std::vector<std::uint32_t> parts;
      tree.children(item, parts);
      for (const std::uint32_t part : parts) {
        if (tree.node(part).kind == NodeKind::item_list) collect_items(tree, part, out);
      }
    }
  }
}

}  // namespace

Scopes::Scopes(const Tree& tree) { collect_items(tree, tree.root(), items_); }

void Scopes::index_items() {
  if (items_indexed_) return;
  items_indexed_ = true;
  names_.reserve(items_.size() + locals_.size());
  // The first declaration of a name wins.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::uint32_t id = add_id(items_[i].name);
    if (item_of_[id] == kNone) item_of_[id] = i;
  }
}

std::uint32_t Scopes::add_id(std::string_view name) {
  const std::uint32_t id = names_.add(name);
  if (id == innermost_.size()) {
    innermost_.push_back(kNone);
    item_of_.push_back(kNone);
  }
  return id;
}

void Scopes::declare(std::string_view name, BindingKind kind, std::uint32_t token) {
  const std::uint32_t id = add_id(name);
  locals_.push_back({{name, kind, token}, innermost_[id], id});
  innermost_[id] = locals_.size() - 1;
}

void Scopes::leave() {
  const std::size_t mark = marks_.back();
  marks_.pop_back();
  while (locals_.size() > mark) {
    innermost_[locals_.back().id] = locals_.back().shadowed;
    locals_.pop_back();
  }
}

const Binding* Scopes::find(std::string_view name) {
  index_items();
  const std::uint32_t id = names_.find(name);
  if (id == NameTable::kNone) return nullptr;
  if (innermost_[id] != kNone) return &locals_[innermost_[id]].binding;
  return item_of_[id] == kNone ? nullptr : &items_[item_of_[id]];
}

const Binding* Scopes::find_item(std::string_view name) {
  index_items();
  const std::uint32_t id = names_.find(name);
  return id == NameTable::kNone || item_of_[id] == kNone ? nullptr : &items_[item_of_[id]];
}

}  // namespace tarnu::syntax
