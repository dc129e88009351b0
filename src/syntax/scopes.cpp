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

Scopes::Scopes(const Tree& tree) {
  collect_items(tree, tree.root(), items_);
  std::stable_sort(items_.begin(), items_.end(), [](const Binding& a, const Binding& b) { return a.name < b.name; });
}

void Scopes::declare(std::string_view name, BindingKind kind, std::uint32_t token) {
  auto [it, fresh] = innermost_.try_emplace(name, locals_.size());
  locals_.push_back({{name, kind, token}, fresh ? kNone : it->second});
  it->second = locals_.size() - 1;
}

void Scopes::leave() {
  const std::size_t mark = marks_.back();
  marks_.pop_back();
  while (locals_.size() > mark) {
    const Local& local = locals_.back();
    if (local.shadowed == kNone) {
      innermost_.erase(local.binding.name);
    } else {
      innermost_[local.binding.name] = local.shadowed;
    }
    locals_.pop_back();
  }
}

const Binding* Scopes::find(std::string_view name) const {
  const auto it = innermost_.find(name);
  if (it != innermost_.end()) return &locals_[it->second].binding;
  return find_item(name);
}

const Binding* Scopes::find_item(std::string_view name) const {
  const auto it = std::lower_bound(items_.begin(), items_.end(), name,
                                   [](const Binding& binding, std::string_view key) { return binding.name < key; });
  return it != items_.end() && it->name == name ? &*it : nullptr;
}

}  // namespace tarnu::syntax
