// Semantic tokens: one in-order walk over the tree, every token visited once by the innermost node that owns
// it, names classified by where they stand and, for bare names in expressions, by the scopes.
#include <algorithm>

#include "syntax/items.h"
#include "syntax/scopes.h"
#include "syntax/structure.h"

namespace tarnu::syntax {
namespace {

class Walk {
 public:
  explicit Walk(const Tree& tree) : tree_(tree), tokens_(tree.tokens()), scopes_(tree) { children_.reserve(512); }

  SemanticTokenSet run() {
    SemanticTokenSet set = collect_all_items();
    // About one token in three gets a class: reserving a little more saves the copies of growing.
    out_.reserve(tokens_.size() / 5 * 2 + 16);
    visit(tree_.root());
    set.tokens = SemanticTokenRuns(std::move(out_));
    set.item_index = kept_index();
    return set;
  }

  SemanticTokenSet run(const SemanticTokenSet& before, const ItemReuse& reuse) {
    SemanticTokenSet set;
    if (!same_items(before, reuse, set)) return run();
    if (before.item_index) scopes_.share_items(before.item_index);
    // The tokens before the parse began, then those of the root's tokens from there to where it resumed,
    // then the rest, moved: the first and the last shared with the set before.
    const SemanticTokenRuns& old = before.tokens;
    const std::uint32_t kept = old.first_from(tokens_.starts[reuse.start]);
    const bool resumed = reuse.resume != UINT32_MAX;
    visit_root(reuse.start, resumed ? reuse.resume : tokens_.size());
    const std::uint32_t old_after =
        resumed ? old.first_from(tokens_.starts[reuse.resume] - reuse.byte_shift, kept) : old.size();
    const auto new_after = kept + static_cast<std::uint32_t>(out_.size());
    set.tokens.append(old, 0, kept, 0);
    set.tokens.append(std::move(out_));
    set.tokens.append(old, old_after, old.size(), reuse.byte_shift);
    set.tokens.compact();
    set.reuse = TokenReuse{.kept = kept, .old_after = old_after, .new_after = new_after};
    set.item_index = kept_index();
    return set;
  }

 private:
  SemanticTokenSet::Item item_of(const Binding& binding) const {
    const auto begin = static_cast<std::uint32_t>(binding.name.data() - tree_.text().data());
    return {{begin, begin + static_cast<std::uint32_t>(binding.name.size())},
            binding.token,
            static_cast<std::uint8_t>(binding.kind)};
  }
  Binding binding_of(const SemanticTokenSet::Item& item) const {
    return {tree_.text().substr(item.name.begin, item.name.end - item.name.begin), static_cast<BindingKind>(item.kind),
            item.token};
  }

  // Every item, child by child; the scopes get the same.
  SemanticTokenSet collect_all_items() {
    SemanticTokenSet set{.text = tree_.text(), .tree_tokens = tokens_.size()};
    std::vector<Binding> items;
    const auto& children = tree_.root_children();
    set.item_ends.reserve(children.size());
    for (const std::uint32_t child : children) {
      collect_items(tree_, child, items);
      set.item_ends.push_back(static_cast<std::uint32_t>(items.size()));
    }
    set.items.reserve(items.size());
    for (const Binding& item : items) set.items.push_back(item_of(item));
    scopes_.set_items(std::move(items));
    return set;
  }

  // The items of `before` for the children of the root the reparse kept or moved (moved with them), those of
  // the children parsed again collected: false when these do not have, in order, the names and kinds of the
  // items they replace. The classification of a name depends on the items only through their names and kinds.
  bool same_items(const SemanticTokenSet& before, const ItemReuse& reuse, SemanticTokenSet& set) {
    const auto& children = tree_.root_children();
    const auto old_children = static_cast<std::uint32_t>(before.item_ends.size());
    if (reuse.kept > reuse.old_after || reuse.old_after > old_children || reuse.new_after > children.size() ||
        reuse.kept > reuse.new_after || children.size() - reuse.new_after != old_children - reuse.old_after) {
      return false;
    }
    const auto end_of = [&](std::uint32_t child) { return child == 0 ? 0u : before.item_ends[child - 1]; };
    const std::uint32_t kept_end = end_of(reuse.kept);
    const std::uint32_t moved_begin = end_of(reuse.old_after);
    std::vector<Binding> parsed;
    set.item_ends.assign(before.item_ends.begin(), before.item_ends.begin() + reuse.kept);
    for (std::uint32_t child = reuse.kept; child < reuse.new_after; ++child) {
      collect_items(tree_, children[child], parsed);
      set.item_ends.push_back(kept_end + static_cast<std::uint32_t>(parsed.size()));
    }
    if (parsed.size() != moved_begin - kept_end) return false;
    for (std::size_t k = 0; k < parsed.size(); ++k) {
      const SemanticTokenSet::Item& old = before.items[kept_end + k];
      const std::string_view old_name = before.text.substr(old.name.begin, old.name.end - old.name.begin);
      if (static_cast<std::uint8_t>(parsed[k].kind) != old.kind || parsed[k].name != old_name) return false;
    }
    set.text = tree_.text();
    set.tree_tokens = tokens_.size();
    const std::uint32_t token_shift = set.tree_tokens - before.tree_tokens;  // modulo 2^32, as the byte shift
    set.items.reserve(before.items.size());
    set.items.assign(before.items.begin(), before.items.begin() + kept_end);
    for (const Binding& item : parsed) set.items.push_back(item_of(item));
    for (std::size_t k = moved_begin; k < before.items.size(); ++k) {
      const SemanticTokenSet::Item& old = before.items[k];
      set.items.push_back(
          {{old.name.begin + reuse.byte_shift, old.name.end + reuse.byte_shift}, old.token + token_shift, old.kind});
    }
    set.item_ends.insert(set.item_ends.end(), before.item_ends.begin() + reuse.old_after, before.item_ends.end());
    // The scopes' items, without collecting them from the tree again, once one is looked up (`set` stays
    // put until the walk is done).
    scopes_.set_items([this, &set] {
      std::vector<Binding> items;
      items.reserve(set.items.size());
      for (const SemanticTokenSet::Item& item : set.items) items.push_back(binding_of(item));
      return items;
    });
    return true;
  }

  // Past this size the index (some 70 bytes an item) is not worth keeping beside the tokens.
  static constexpr std::size_t kKeepIndexUpTo = 8 << 20;
  std::shared_ptr<const ItemIndex> kept_index() const {
    return tree_.text().size() <= kKeepIndexUpTo ? scopes_.item_index() : nullptr;
  }

  // The root's own tokens and children in [first, end) (at the root no local is in scope).
  void visit_root(std::uint32_t first, std::uint32_t end) {
    const auto& items = tree_.root_children();
    const Node root = tree_.node(tree_.root());
    std::size_t next = 0;
    while (next < items.size() && tree_.node(items[next]).first_token < first) ++next;
    for (std::uint32_t token = first; token < end;) {
      if (next < items.size() && tree_.node(items[next]).first_token == token) {
        const std::uint32_t item = items[next++];
        visit(item);
        token = tree_.node(item).end_token;
        continue;
      }
      own(root, token, kNoToken);
      ++token;
    }
  }

  void emit(std::uint32_t token, TokenType type, std::uint32_t modifiers = 0) {
    out_.push_back({tokens_.span(token), type, modifiers});
  }

  void visit(std::uint32_t index) {
    const Node node = tree_.node(index);
    // The children, in document order, on a shared stack.
    const std::size_t base = children_.size();
    tree_.append_children(index, children_);
    const std::size_t end = children_.size();

    const bool scoped =
        node.kind == NodeKind::function || node.kind == NodeKind::block || node.kind == NodeKind::match_arm;
    if (scoped) scopes_.enter();
    const std::uint32_t name = is_item(node.kind) ? item_name_token(tree_, index) : kNoToken;
    std::vector<Binding> let_bindings;
    std::size_t next = base;
    for (std::uint32_t token = node.first_token; token < node.end_token;) {
      if (next < end && tree_.node(children_[next]).first_token == token) {
        const std::uint32_t child = children_[next++];
        // A `let`'s names are in scope only after its value.
        std::vector<Binding>* outer = sink_;
        if (node.kind == NodeKind::let_statement && next == base + 1) sink_ = &let_bindings;
        visit(child);
        sink_ = outer;
        token = tree_.node(child).end_token;
        continue;
      }
      own(node, token, name);
      ++token;
    }
    if (scoped) scopes_.leave();
    for (const Binding& binding : let_bindings) scopes_.declare(binding.name, binding.kind, binding.token);
    children_.resize(base);
  }

  void own(const Node& node, std::uint32_t token, std::uint32_t name) {
    switch (tokens_.kinds[token]) {
      case TokenKind::whitespace: return;
      case TokenKind::line_comment:
      case TokenKind::block_comment: return emit(token, TokenType::comment);
      case TokenKind::doc_line_comment:
      case TokenKind::doc_block_comment: return emit(token, TokenType::comment, documentation);
      case TokenKind::number: return emit(token, TokenType::number);
      case TokenKind::macro_name: return emit(token, TokenType::macro);
      case TokenKind::kw_fn:
      case TokenKind::kw_let:
      case TokenKind::kw_const:
      case TokenKind::kw_mod:
      case TokenKind::kw_match:
      case TokenKind::kw_type:
      case TokenKind::kw_pub:
      case TokenKind::kw_true:
      case TokenKind::kw_false: return emit(token, TokenType::keyword);
      case TokenKind::fat_arrow:
      case TokenKind::thin_arrow:
      case TokenKind::equals:
      case TokenKind::op: return emit(token, TokenType::operator_);
      case TokenKind::less:
      case TokenKind::greater:
        if (node.kind == NodeKind::expression) emit(token, TokenType::operator_);
        return;
      case TokenKind::identifier: return identifier(node, token, name);
      default: return;
    }
  }

  void identifier(const Node& node, std::uint32_t token, std::uint32_t name) {
    const std::string_view text = tree_.token_text(token);
    // Whether `::` follows: asked of paths only.
    const auto qualifies = [&] {
      const std::uint32_t after = next_significant(tree_, token + 1, node.end_token);
      return after < node.end_token && tokens_.kinds[after] == TokenKind::colon_colon;
    };
    switch (node.kind) {
      case NodeKind::function:
        if (token == name) emit(token, TokenType::function, declaration);
        return;
      case NodeKind::constant:
        if (token == name) emit(token, TokenType::variable, declaration | readonly);
        return;
      case NodeKind::module:
        if (token == name) emit(token, TokenType::namespace_, declaration);
        return;
      case NodeKind::type_alias:
        if (token == name) emit(token, TokenType::type, declaration);
        return;
      case NodeKind::parameter:
        emit(token, TokenType::parameter, declaration);
        return scopes_.declare(text, BindingKind::parameter, token);
      case NodeKind::type_path:
        if (qualifies()) return emit(token, TokenType::namespace_);
        return emit(token, TokenType::type, is_builtin_type(text) ? std::uint32_t{default_library} : 0u);
      case NodeKind::variant_pattern: return emit(token, TokenType::enum_member);
      case NodeKind::binding_pattern:
        if (text == "_") return;
        emit(token, TokenType::variable, declaration);
        if (sink_ != nullptr) return sink_->push_back({text, BindingKind::variable, token});
        return scopes_.declare(text, BindingKind::variable, token);
      case NodeKind::path: {
        if (qualifies()) return emit(token, TokenType::namespace_);
        const std::uint32_t head = next_significant(tree_, node.first_token, node.end_token);
        if (head != token) {
          // The last segment of a qualified path: a jet, or a constant of a module.
          if (tree_.token_text(head) == "jet") return emit(token, TokenType::function, default_library);
          return emit(token, TokenType::variable, readonly);
        }
        return bare_name(token, text);
      }
      default: return;
    }
  }

  void bare_name(std::uint32_t token, std::string_view text) {
    const Binding* binding = scopes_.find(text);
    if (binding != nullptr && binding->kind == BindingKind::parameter) return emit(token, TokenType::parameter);
    if (binding != nullptr && binding->kind == BindingKind::variable) return emit(token, TokenType::variable);
    if (is_variant(text)) return emit(token, TokenType::enum_member);
    if (binding == nullptr) return;
    switch (binding->kind) {
      case BindingKind::function: return emit(token, TokenType::function);
      case BindingKind::constant: return emit(token, TokenType::variable, readonly);
      case BindingKind::type_alias: return emit(token, TokenType::type);
      default: return emit(token, TokenType::namespace_);
    }
  }

  const Tree& tree_;
  const Tokens& tokens_;
  Scopes scopes_;
  std::vector<std::uint32_t> children_;
  std::vector<Binding>* sink_ = nullptr;
  std::vector<SemanticToken> out_;
};

}  // namespace

std::vector<SemanticToken> semantic_tokens(const Tree& tree) { return Walk(tree).run().tokens.flat(); }

SemanticTokenSet classify(const Tree& tree) { return Walk(tree).run(); }

SemanticTokenSet classify(const Tree& tree, const SemanticTokenSet& before) {
  if (!tree.reuse()) return Walk(tree).run();
  return Walk(tree).run(before, *tree.reuse());
}

SemanticTokenSet classify(const Tree& tree, const SemanticTokenSet& before, const ItemReuse& reuse) {
  return Walk(tree).run(before, reuse);
}

}  // namespace tarnu::syntax
