// The resolver: the items first, by a walk over the top level and the modules' bodies, then one pre-order
// walk over the whole tree on an explicit stack (the tree's depth is the input's), with the locals in scope
// kept as in scopes.h: a stack of locals, each remembering the one of its name it shadows.
#include "syntax/names.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "syntax/items.h"
#include "syntax/name_hash.h"

namespace tarnu::syntax {

namespace {

constexpr Span kEverywhere{0, UINT32_MAX};
constexpr Span kNowhere{1, 0};

// A span of a version before, where it lies after an edit that moved it by `shift` bytes (modulo 2^32).
Span moved(Span span, std::uint32_t shift) { return {span.begin + shift, span.end + shift}; }

enum class PatternRole : std::uint8_t { none, let, arm };

struct Frame {
  std::uint32_t node;
  std::uint32_t next_child;  // in the walk's shared children stack
  std::uint32_t children_end;
  std::uint32_t scope_mark;    // the locals' size on entry, for the nodes that open a scope
  std::uint32_t pending_mark;  // a let: where its binders wait until the statement ends
  std::uint32_t outer_function;
  std::uint32_t outer_module;  // the module declaration the walk was in, or kNoDeclaration
  PatternRole role;
  Span body = kNowhere;          // a function: its body block's visible span (none outside one)
  Span pattern_owner;            // a binder's `full`: the let statement or the arm's pattern
  Span arm_scope;                // a match arm: where its binders are visible
  std::optional<Span> let_type;  // a let's pattern: the statement's declared type
};

}  // namespace

// The first declaration of each item name, by kind: functions, top-level constants and type aliases and
// modules are indexed by the name's number in `names`, module constants by their module's name and theirs.
struct Names::ItemTables {
  NameStore store;
  NameTable names;
  std::vector<std::uint32_t> functions, constants, aliases, modules;
  NamePairTable module_constants;
};

class Resolver {
 public:
  static constexpr std::size_t kKeepTablesUpTo = 8 << 20;

  Resolver(const Tree& tree, Names& names) : tree_(tree), tokens_(tree.tokens()), names_(names) {
    // The walk's stacks hold a path from the root, with the children of each node on it: rarely more.
    stack_.reserve(64);
    children_.reserve(512);
  }

  void run() {
    collect_items();
    walk();
  }

  // The items are taken from `before` when the reparse kept or moved them, and the items it parsed again
  // declare what those they replace declared: then the walk, too, takes from `before` every item but those.
  void run(const Names& before) {
    reserve_like(before);
    const std::optional<ItemReuse>& reuse = tree_.reuse();
    if (reuse && before.item_tables_ && collect_items_reusing(before, *reuse)) {
      names_.items_as_before_ = true;
      walk_reusing(before, *reuse);
    } else {
      names_.declarations_.clear();
      names_.visible_.clear();
      names_.item_ends_.clear();
      item_declarations_.clear();
      collect_items();
      walk();
    }
  }

 private:
  using Table = std::vector<std::uint32_t> Names::ItemTables::*;

  void reserve_like(const Names& before) {
    names_.declarations_.reserve(before.declarations_.size() + 16);
    names_.visible_.reserve(before.visible_.size() + 16);
    names_.occurrences_.reserve(before.occurrences_.size() + 64);
    names_.item_marks_.reserve(before.item_marks_.size() + 4);
    names_.item_ends_.reserve(before.item_ends_.size() + 4);
  }

  std::string_view text(std::uint32_t token) const { return tree_.token_text(token); }
  std::uint32_t significant(std::uint32_t token, std::uint32_t end) const {
    return next_significant(tree_, token, end);
  }

  std::uint32_t add(DeclarationKind kind, std::uint32_t name_token, Span full, std::optional<Span> type,
                    std::uint32_t container, Span visible) {
    const auto index = static_cast<std::uint32_t>(names_.declarations_.size());
    names_.declarations_.push_back({kind, tokens_.span(name_token), full, type, container});
    names_.visible_.push_back(visible);
    return index;
  }

  // The first child that is a type, walking the children from the last (post-order) so that nothing is
  // allocated: this runs for every parameter and `let` pattern.
  std::optional<Span> type_child(std::uint32_t node) const {
    std::optional<Span> found;
    const std::uint32_t first = node + 1 - tree_.node(node).size;
    for (std::uint32_t child = node; child > first;) {
      --child;
      if (is_type(tree_.node(child).kind)) found = tree_.span(child);
      child -= tree_.node(child).size - 1;
    }
    return found;
  }

  // Items: top-level ones are known everywhere, a module's constants inside it and through its name.
  void collect_items() {
    building_ = std::make_shared<Names::ItemTables>();
    tables_ = building_.get();
    const auto& children = tree_.root_children();
    building_->names.reserve(children.size());
    building_->module_constants.reserve(children.size());
    names_.item_ends_.reserve(children.size());
    for (const std::uint32_t child : children) {
      collect_child(child, nullptr);
      names_.item_ends_.push_back(static_cast<std::uint32_t>(names_.declarations_.size()));
    }
    std::sort(item_declarations_.begin(), item_declarations_.end(), by_item);
    names_.item_count_ = static_cast<std::uint32_t>(names_.declarations_.size());
    // Kept for the next version up to a size: past it the tables (some 60 bytes an item) would outlive the
    // resolution and raise the peak of what comes after it, and the next version collects the items anew.
    if (tree_.text().size() <= kKeepTablesUpTo) names_.item_tables_ = std::move(building_);
  }

  // The same from `before`, save the items parsed again; false when those do not declare, in order, what
  // the ones they replace declared (the kinds, the names, the modules).
  bool collect_items_reusing(const Names& before, const ItemReuse& reuse) {
    const auto& children = tree_.root_children();
    const auto old_children = static_cast<std::uint32_t>(before.item_ends_.size());
    if (reuse.kept > reuse.old_after || reuse.old_after > old_children || reuse.new_after > children.size() ||
        children.size() - reuse.new_after != old_children - reuse.old_after) {
      return false;
    }
    const auto end_of = [&](std::uint32_t child) { return child == 0 ? 0u : before.item_ends_[child - 1]; };
    const std::uint32_t kept_end = end_of(reuse.kept);
    const std::uint32_t moved_begin = end_of(reuse.old_after);
    names_.declarations_.assign(before.declarations_.begin(), before.declarations_.begin() + kept_end);
    names_.visible_.assign(before.visible_.begin(), before.visible_.begin() + kept_end);
    names_.item_ends_.assign(before.item_ends_.begin(), before.item_ends_.begin() + reuse.kept);
    tables_ = before.item_tables_.get();
    for (std::uint32_t i = reuse.kept; i < reuse.new_after; ++i) {
      collect_child(children[i], &before);
      names_.item_ends_.push_back(static_cast<std::uint32_t>(names_.declarations_.size()));
    }
    if (names_.declarations_.size() != moved_begin) return false;
    for (std::uint32_t d = kept_end; d < moved_begin; ++d) {
      const Declaration& a = names_.declarations_[d];
      const Declaration& b = before.declarations_[d];
      if (a.kind != b.kind || a.container != b.container ||
          tree_.span_text(a.name) != before.tree_->span_text(b.name)) {
        return false;
      }
    }
    // The moved items; a declaration's number is what it was, as the count before them is.
    add_moved(before, moved_begin, before.item_count_, reuse.byte_shift,
              [](std::uint32_t container) { return container; });
    names_.item_ends_.insert(names_.item_ends_.end(), before.item_ends_.begin() + reuse.old_after,
                             before.item_ends_.end());
    std::sort(item_declarations_.begin(), item_declarations_.end(), by_item);
    names_.item_count_ = before.item_count_;
    names_.item_tables_ = before.item_tables_;
    return true;
  }

  // The declarations of a child of the root, when it is an item: a module's constants after the module.
  void collect_child(std::uint32_t item, const Names* before) {
    const NodeKind kind = tree_.node(item).kind;
    if (!is_item(kind)) return;
    const std::uint32_t decl = add_item(item, kNoDeclaration, {}, kNowhere, before);
    if (kind != NodeKind::module || decl == kNoDeclaration) return;
    const std::string_view module_name = tree_.span_text(names_.declarations_[decl].name);
    std::vector<std::uint32_t> parts;
    std::vector<std::uint32_t> members;
    tree_.children(item, parts);
    for (const std::uint32_t part : parts) {
      if (tree_.node(part).kind != NodeKind::item_list) continue;
      tree_.children(part, members);
      for (const std::uint32_t member : members) {
        if (is_item(tree_.node(member).kind)) add_item(member, decl, module_name, tree_.span(part), before);
      }
    }
  }

  // The first declaration of a name in its table is visible; with `before`, it is the one whose
  // declaration at the same number was (the same items declare the same in the same order).
  std::uint32_t add_item(std::uint32_t item, std::uint32_t module, std::string_view module_name, Span module_body,
                         const Names* before) {
    const std::uint32_t name = item_name_token(tree_, item);
    if (name == kNoToken) return kNoDeclaration;
    const NodeKind kind = tree_.node(item).kind;
    const std::string_view key = text(name);
    const bool in_module = module != kNoDeclaration;
    DeclarationKind declared = DeclarationKind::module;
    Table table = &Names::ItemTables::modules;
    if (kind == NodeKind::function) {
      declared = DeclarationKind::function;
      table = &Names::ItemTables::functions;
    } else if (kind == NodeKind::constant) {
      declared = in_module ? DeclarationKind::module_constant : DeclarationKind::constant;
      table = &Names::ItemTables::constants;
    } else if (kind == NodeKind::type_alias) {
      declared = DeclarationKind::type_alias;
      table = &Names::ItemTables::aliases;
    }
    std::optional<Span> type;
    if (kind == NodeKind::constant || kind == NodeKind::type_alias) type = type_child(item);
    const auto decl = static_cast<std::uint32_t>(names_.declarations_.size());
    bool first = false;
    if (before) {
      first = decl < before->item_count_ && !(before->visible_[decl] == kNowhere);
    } else if (!in_module) {
      std::uint32_t& found = entry(table, key);
      first = found == kNoDeclaration;
      if (first) found = decl;
    } else if (kind == NodeKind::constant) {
      auto& constants = building_->module_constants;
      first = constants.find(module_name, key) == NamePairTable::kNone;
      if (first) constants.insert(building_->store.keep(module_name), building_->store.keep(key), decl);
    }
    const Span visible = !first ? kNowhere : in_module ? module_body : kEverywhere;
    add(declared, name, tree_.span(item), type, module, visible);
    item_declarations_.push_back({item, decl});
    return decl;
  }

  // The walk over the root's children, those that reparse copied taking their declarations and occurrences
  // from `before`: the walk's state between two items is always the same (no local in scope).
  void walk_reusing(const Names& before, const ItemReuse& reuse) {
    push(tree_.root());
    const Frame root = stack_.back();
    const std::uint32_t count = root.children_end - root.next_child;
    copy_items(before, 0, reuse.kept, 0);
    for (std::uint32_t i = reuse.kept; i < reuse.new_after; ++i) {
      push(children_[root.next_child + i]);
      while (stack_.size() > 1) {
        Frame& frame = stack_.back();
        if (frame.next_child == frame.children_end) {
          leave();
          continue;
        }
        push(children_[frame.next_child++]);
      }
    }
    copy_items(before, reuse.old_after, reuse.old_after + (count - reuse.new_after), reuse.byte_shift);
    stack_.back().next_child = stack_.back().children_end;
    leave();
  }

  // Declarations [first, end) of `before`, moved by `shift` bytes, their containers numbered by `renumbered`.
  // Each is written field by field where it goes: a copy changed in place is read back in parts of wider
  // stores, which the processor cannot forward from its store buffer.
  template <class Renumber> void add_moved(const Names& before, std::uint32_t first, std::uint32_t end,
                                           std::uint32_t shift, Renumber renumbered) {
    const std::size_t at = names_.declarations_.size();
    names_.declarations_.resize(at + (end - first));
    names_.visible_.resize(at + (end - first));
    Declaration* to = names_.declarations_.data() + at;
    Span* visible_to = names_.visible_.data() + at;
    for (std::uint32_t d = first; d < end; ++d, ++to, ++visible_to) {
      const Declaration& from = before.declarations_[d];
      to->kind = from.kind;
      to->name = moved(from.name, shift);
      to->full = moved(from.full, shift);
      to->type = from.type ? std::optional<Span>(moved(*from.type, shift)) : std::nullopt;
      to->container = renumbered(from.container);
      const Span visible = before.visible_[d];
      *visible_to = visible == kNowhere || visible == kEverywhere ? visible : moved(visible, shift);
    }
  }

  // The root's children [first, end) of `before`, moved by `shift` bytes, in one run: their locals come
  // next to each other there as here, so that they are all renumbered by the same difference.
  void copy_items(const Names& before, std::uint32_t first, std::uint32_t end, std::uint32_t shift) {
    if (first == end) return;
    const auto declarations_end = [&](std::uint32_t item) {
      return item == 0 ? before.item_count_ : before.item_marks_[item - 1].declarations_end;
    };
    const auto occurrences_end = [&](std::uint32_t item) {
      return item == 0 ? 0u : before.item_marks_[item - 1].occurrences_end;
    };
    const std::uint32_t first_declaration = declarations_end(first);
    const std::uint32_t end_declaration = declarations_end(end);
    const std::uint32_t first_occurrence = occurrences_end(first);
    const std::uint32_t end_occurrence = occurrences_end(end);
    const auto base = static_cast<std::uint32_t>(names_.declarations_.size());
    const auto occurrence_base = static_cast<std::uint32_t>(names_.occurrences_.size());
    if (shift == 0 && base == first_declaration && occurrence_base == first_occurrence) {
      // As they were: the items kept before the edit.
      auto& to = names_;
      to.declarations_.insert(to.declarations_.end(), before.declarations_.begin() + first_declaration,
                              before.declarations_.begin() + end_declaration);
      to.visible_.insert(to.visible_.end(), before.visible_.begin() + first_declaration,
                         before.visible_.begin() + end_declaration);
      to.occurrences_.insert(to.occurrences_.end(), before.occurrences_.begin() + first_occurrence,
                             before.occurrences_.begin() + end_occurrence);
      to.item_marks_.insert(to.item_marks_.end(), before.item_marks_.begin() + first, before.item_marks_.begin() + end);
      return;
    }
    const auto renumbered = [&](std::uint32_t decl) {
      return decl < before.item_count_ || decl == kNoDeclaration ? decl : decl - first_declaration + base;
    };
    add_moved(before, first_declaration, end_declaration, shift, renumbered);
    names_.occurrences_.resize(occurrence_base + (end_occurrence - first_occurrence));
    Occurrence* to = names_.occurrences_.data() + occurrence_base;
    for (std::uint32_t o = first_occurrence; o < end_occurrence; ++o, ++to) {
      const Occurrence& occurrence = before.occurrences_[o];
      *to = {moved(occurrence.name, shift), renumbered(occurrence.declaration), occurrence.is_declaration};
    }
    for (std::uint32_t item = first; item < end; ++item) {
      const Names::ItemMark mark = before.item_marks_[item];
      names_.item_marks_.push_back({mark.declarations_end - first_declaration + base,
                                    mark.occurrences_end - first_occurrence + occurrence_base});
    }
  }

  void mark_item() {
    names_.item_marks_.push_back({static_cast<std::uint32_t>(names_.declarations_.size()),
                                  static_cast<std::uint32_t>(names_.occurrences_.size())});
  }

  // The walk.
  void walk() {
    push(tree_.root());
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.next_child == frame.children_end) {
        leave();
        continue;
      }
      push(children_[frame.next_child++]);
    }
  }

  // The frame is built in place: copying it in was a third of the walk's time.
  void push(std::uint32_t index) {
    const Node& node = tree_.node(index);
    stack_.emplace_back();
    Frame& frame = stack_.back();
    const Frame* parent = stack_.size() > 1 ? &stack_[stack_.size() - 2] : nullptr;
    frame.node = index;
    frame.scope_mark = static_cast<std::uint32_t>(locals_.size());
    frame.pending_mark = static_cast<std::uint32_t>(pending_.size());
    frame.outer_function = function_;
    frame.outer_module = module_;
    if (parent != nullptr) {
      const NodeKind parent_kind = tree_.node(parent->node).kind;
      if (is_pattern(node.kind)) {
        if (parent_kind == NodeKind::let_statement) {
          frame.role = PatternRole::let;
          frame.pattern_owner = tree_.span(parent->node);
          frame.let_type = type_child(parent->node);
        } else if (parent_kind == NodeKind::match_arm) {
          frame.role = PatternRole::arm;
          frame.pattern_owner = tree_.span(index);
          frame.arm_scope = parent->arm_scope;
        } else if (is_pattern(parent_kind)) {
          frame.role = parent->role;
          frame.pattern_owner = parent->pattern_owner;
          frame.arm_scope = parent->arm_scope;
          frame.let_type = parent->let_type;
        }
      }
      frame.body = parent->body;
    }
    enter(index, parent, frame);
    // The children, in document order, on the shared stack.
    const std::size_t base = children_.size();
    tree_.append_children(index, children_);
    frame.next_child = static_cast<std::uint32_t>(base);
    frame.children_end = static_cast<std::uint32_t>(children_.size());
  }

  void enter(std::uint32_t index, const Frame* parent, Frame& frame) {
    const Node& node = tree_.node(index);
    switch (node.kind) {
      case NodeKind::function:
      case NodeKind::constant:
      case NodeKind::type_alias:
      case NodeKind::module: {
        const auto found =
            std::lower_bound(item_declarations_.begin(), item_declarations_.end(), ItemDeclaration{index, 0}, by_item);
        if (found == item_declarations_.end() || found->item != index) {
          // An item inside a function or a module's function: its name is its own declaration only.
          const std::uint32_t name = item_name_token(tree_, index);
          if (name != kNoToken) declare_item_nowhere(index, name);
          break;
        }
        const Declaration& decl = names_.declarations_[found->decl];
        occur(decl.name, found->decl, true);
        if (node.kind == NodeKind::function) {
          function_ = found->decl;
          frame.body = function_body(index);
        }
        if (node.kind == NodeKind::module) {
          module_ = found->decl;
          module_name_ = tree_.span_text(decl.name);
        }
        break;
      }
      case NodeKind::match_arm: frame.arm_scope = arm_scope(index); break;
      case NodeKind::parameter: {
        const std::uint32_t name = significant(node.first_token, node.end_token);
        if (name >= node.end_token || tokens_.kinds[name] != TokenKind::identifier) break;
        const std::uint32_t decl =
            add(DeclarationKind::parameter, name, tree_.span(index), type_child(index), function_, frame.body);
        occur(tokens_.span(name), decl, true);
        // Parameters live in the function's scope, opened on entering the function.
        declare(text(name), decl, stack_[function_frame()].scope_mark);
        break;
      }
      case NodeKind::binding_pattern: binder(index, frame); break;
      case NodeKind::path: path(index, parent); break;
      case NodeKind::type_path: type_path(index); break;
      default: break;
    }
  }

  void leave() {
    const Frame& top = stack_.back();
    const std::uint32_t node = top.node;
    const std::size_t scope_mark = top.scope_mark;
    const std::size_t pending_mark = top.pending_mark;
    function_ = top.outer_function;
    module_ = top.outer_module;
    module_name_ = module_ == kNoDeclaration ? std::string_view() : tree_.span_text(names_.declarations_[module_].name);
    stack_.pop_back();
    children_.resize(stack_.empty() ? 0 : stack_.back().children_end);
    if (stack_.size() == 1) mark_item();  // a child of the root is done
    const NodeKind kind = tree_.node(node).kind;
    if (kind == NodeKind::function || kind == NodeKind::block || kind == NodeKind::match_arm) unwind(scope_mark);
    if (kind == NodeKind::let_statement) {
      // The binders come into scope after the whole statement, visible to the end of the block.
      const Span scope{tree_.span(node).end, stack_.empty() ? 0u : block_close(stack_.back().node)};
      const std::size_t mark = locals_.size();
      for (std::size_t i = pending_mark; i < pending_.size(); ++i) {
        names_.visible_[pending_[i]] = scope;
        declare(tree_.span_text(names_.declarations_[pending_[i]].name), pending_[i], mark);
      }
      pending_.resize(pending_mark);
    }
  }

  void binder(std::uint32_t index, Frame& frame) {
    const Node& node = tree_.node(index);
    const std::uint32_t name = significant(node.first_token, node.end_token);
    if (name >= node.end_token || tokens_.kinds[name] != TokenKind::identifier || text(name) == "_") return;
    if (frame.role == PatternRole::let) {
      const std::uint32_t decl =
          add(DeclarationKind::let_binding, name, frame.pattern_owner, frame.let_type, function_, kNowhere);
      occur(tokens_.span(name), decl, true);
      pending_.push_back(decl);
    } else if (frame.role == PatternRole::arm) {
      const std::uint32_t decl =
          add(DeclarationKind::match_binder, name, frame.pattern_owner, std::nullopt, function_, frame.arm_scope);
      occur(tokens_.span(name), decl, true);
      declare(text(name), decl, arm_mark());
    }
  }

  void path(std::uint32_t index, const Frame* parent) {
    const Node& node = tree_.node(index);
    std::uint32_t segments[2];
    int count = 0;
    for (std::uint32_t token = node.first_token; token < node.end_token; ++token) {
      if (tokens_.kinds[token] != TokenKind::identifier) continue;
      if (count == 2) return;  // a::b::c names nothing here
      segments[count++] = token;
    }
    if (count == 0) return;
    if (count == 2) {
      const std::string_view module = text(segments[0]);
      if (module == "jet") return;
      if (const std::uint32_t found = find(&Names::ItemTables::modules, module); found != kNoDeclaration) {
        occur(tokens_.span(segments[0]), found, false);
      }
      const std::uint32_t member = tables_->module_constants.find(module, text(segments[1]));
      if (member != NamePairTable::kNone) occur(tokens_.span(segments[1]), member, false);
      return;
    }
    const std::string_view name = text(segments[0]);
    if (is_variant(name)) return;
    // A call's first child is its callee.
    const bool callee = parent != nullptr && tree_.node(parent->node).kind == NodeKind::call &&
                        tree_.node(parent->node).first_token == node.first_token;
    const std::uint32_t decl = callee ? find(&Names::ItemTables::functions, name) : bare(name);
    if (decl != kNoDeclaration) occur(tokens_.span(segments[0]), decl, false);
  }

  void type_path(std::uint32_t index) {
    const Node& node = tree_.node(index);
    const std::uint32_t head = significant(node.first_token, node.end_token);
    if (head >= node.end_token || tokens_.kinds[head] != TokenKind::identifier) return;
    const std::uint32_t after = significant(head + 1, node.end_token);
    if (after < node.end_token && tokens_.kinds[after] == TokenKind::colon_colon) return;
    const std::string_view name = text(head);
    if (is_builtin_type(name)) return;
    const std::uint32_t decl = find(&Names::ItemTables::aliases, name);
    if (decl != kNoDeclaration) occur(tokens_.span(head), decl, false);
  }

  std::uint32_t bare(std::string_view name) const {
    if (const std::uint32_t id = local_names_.find(name); id != NameTable::kNone && innermost_[id] != kNone) {
      return locals_[innermost_[id]].decl;
    }
    if (module_ != kNoDeclaration) {
      const std::uint32_t member = tables_->module_constants.find(module_name_, name);
      if (member != NamePairTable::kNone) return member;
    }
    const std::uint32_t constant = find(&Names::ItemTables::constants, name);
    return constant != kNoDeclaration ? constant : find(&Names::ItemTables::functions, name);
  }

  // The first declaration of a name in an item table, or kNoDeclaration.
  std::uint32_t find(Table table, std::string_view name) const {
    const std::uint32_t id = tables_->names.find(name);
    const std::vector<std::uint32_t>& declarations = tables_->*table;
    return id < declarations.size() ? declarations[id] : kNoDeclaration;
  }
  // The entry of a name in a table being built, kNoDeclaration when new; the name is kept when it is new.
  std::uint32_t& entry(Table table, std::string_view name) {
    std::uint32_t id = building_->names.find(name);
    if (id == NameTable::kNone) id = building_->names.add(building_->store.keep(name));
    std::vector<std::uint32_t>& declarations = (*building_).*table;
    if (id >= declarations.size()) declarations.resize(building_->names.size(), kNoDeclaration);
    return declarations[id];
  }

  void declare_item_nowhere(std::uint32_t item, std::uint32_t name) {
    const NodeKind kind = tree_.node(item).kind;
    const DeclarationKind declared = kind == NodeKind::function     ? DeclarationKind::function
                                     : kind == NodeKind::constant   ? DeclarationKind::constant
                                     : kind == NodeKind::type_alias ? DeclarationKind::type_alias
                                                                    : DeclarationKind::module;
    std::optional<Span> type;
    if (kind == NodeKind::constant || kind == NodeKind::type_alias) type = type_child(item);
    const std::uint32_t decl = add(declared, name, tree_.span(item), type, kNoDeclaration, kNowhere);
    occur(tokens_.span(name), decl, true);
  }

  // Scopes.
  struct Local {
    std::uint32_t id;  // the name's number in `local_names_`
    std::uint32_t decl;
    std::size_t shadowed;
  };
  static constexpr std::size_t kNone = SIZE_MAX;

  // Declares a local unless one of that name was declared since `mark` (the first definition wins).
  void declare(std::string_view name, std::uint32_t decl, std::size_t mark) {
    const std::uint32_t id = local_names_.add(name);
    if (id == innermost_.size()) innermost_.push_back(kNone);
    const std::size_t shadowed = innermost_[id];
    if (shadowed != kNone && shadowed >= mark) return;
    locals_.push_back({id, decl, shadowed});
    innermost_[id] = locals_.size() - 1;
  }

  void unwind(std::size_t mark) {
    while (locals_.size() > mark) {
      innermost_[locals_.back().id] = locals_.back().shadowed;
      locals_.pop_back();
    }
  }

  std::size_t function_frame() const {
    for (std::size_t i = stack_.size(); i > 0; --i) {
      if (tree_.node(stack_[i - 1].node).kind == NodeKind::function) return i - 1;
    }
    return 0;
  }
  std::size_t arm_mark() const {
    for (std::size_t i = stack_.size(); i > 0; --i) {
      if (tree_.node(stack_[i - 1].node).kind == NodeKind::match_arm) return stack_[i - 1].scope_mark;
    }
    return locals_.size();
  }

  // Where a block's locals stay visible: up to its `}`, or to its end when it is unclosed.
  std::uint32_t block_close(std::uint32_t block) const {
    const Span span = tree_.span(block);
    return is_closed(tree_, block) ? span.end - 1 : span.end;
  }
  Span function_body(std::uint32_t function) const {
    std::uint32_t body = kNoToken;
    const std::uint32_t first = function + 1 - tree_.node(function).size;
    for (std::uint32_t child = function; child > first;) {
      --child;
      if (tree_.node(child).kind == NodeKind::block) body = child;
      child -= tree_.node(child).size - 1;
    }
    if (body == kNoToken) return kNowhere;
    return {tree_.span(body).begin + 1, block_close(body)};
  }
  // A match arm's binders are visible after its `=>`, up to the token that follows the arm.
  Span arm_scope(std::uint32_t arm) const {
    const Node& node = tree_.node(arm);
    std::uint32_t arrow = node.first_token;
    while (arrow < node.end_token && tokens_.kinds[arrow] != TokenKind::fat_arrow) ++arrow;
    // The arrow is the arm's own token; a child's `=>` cannot come first, since patterns hold none.
    if (arrow == node.end_token) return kNowhere;
    const std::uint32_t after = significant(node.end_token, tokens_.size());
    return {tokens_.span(arrow).end, tokens_.starts[after]};
  }

  void occur(Span name, std::uint32_t decl, bool is_declaration) {
    names_.occurrences_.push_back({name, decl, is_declaration});
  }

  // Occurrences by declaration, counted then placed, in document order within each; the runs of
  // parameters by function (a function's parameters are declared one after the other).
  const Tree& tree_;
  const Tokens& tokens_;
  Names& names_;
  const Names::ItemTables* tables_ = nullptr;    // for the lookups
  std::shared_ptr<Names::ItemTables> building_;  // while collect_items builds them
  struct ItemDeclaration {
    std::uint32_t item;  // the node
    std::uint32_t decl;
  };
  static bool by_item(const ItemDeclaration& a, const ItemDeclaration& b) { return a.item < b.item; }
  std::vector<ItemDeclaration> item_declarations_;  // sorted by node once the items are collected

  std::vector<Frame> stack_;
  std::vector<std::uint32_t> children_;
  std::vector<Local> locals_;
  NameTable local_names_;
  std::vector<std::size_t> innermost_;  // by name number: the newest local of that name in scope, or kNone
  std::vector<std::uint32_t> pending_;  // let binders waiting for their statement's end
  std::uint32_t function_ = kNoDeclaration;
  std::uint32_t module_ = kNoDeclaration;
  std::string_view module_name_;
};

Names::Names(const Tree& tree) : tree_(&tree) { Resolver(tree, *this).run(); }

Names::Names(const Tree& tree, const Names& before) : tree_(&tree) { Resolver(tree, *this).run(before); }

std::string difference(const Names& a, const Names& b) {
  if (a.declarations_.size() != b.declarations_.size()) return "the declaration counts differ";
  for (std::size_t i = 0; i < a.declarations_.size(); ++i) {
    const Declaration& x = a.declarations_[i];
    const Declaration& y = b.declarations_[i];
    if (x.kind != y.kind || !(x.name == y.name) || !(x.full == y.full) || x.type != y.type ||
        x.container != y.container || !(a.visible_[i] == b.visible_[i])) {
      return "declaration " + std::to_string(i) + " differs";
    }
  }
  if (a.occurrences_.size() != b.occurrences_.size()) return "the occurrence counts differ";
  for (std::size_t i = 0; i < a.occurrences_.size(); ++i) {
    const Occurrence& x = a.occurrences_[i];
    const Occurrence& y = b.occurrences_[i];
    if (!(x.name == y.name) || x.declaration != y.declaration || x.is_declaration != y.is_declaration) {
      return "occurrence " + std::to_string(i) + " differs";
    }
  }
  const Names::Index& ia = a.index();
  const Names::Index& ib = b.index();
  if (ia.first_of != ib.first_of || ia.by_declaration != ib.by_declaration) return "the indexes differ";
  if (ia.parameter_runs.size() != ib.parameter_runs.size()) return "the parameter runs differ";
  for (std::size_t i = 0; i < ia.parameter_runs.size(); ++i) {
    const auto& x = ia.parameter_runs[i];
    const auto& y = ib.parameter_runs[i];
    if (x.function != y.function || x.first != y.first || x.end != y.end) return "the parameter runs differ";
  }
  if (a.item_count_ != b.item_count_) return "the item counts differ";
  if (a.item_ends_ != b.item_ends_) return "the items' declarations end elsewhere";
  if (a.item_marks_.size() != b.item_marks_.size()) return "the item mark counts differ";
  for (std::size_t i = 0; i < a.item_marks_.size(); ++i) {
    if (a.item_marks_[i].declarations_end != b.item_marks_[i].declarations_end ||
        a.item_marks_[i].occurrences_end != b.item_marks_[i].occurrences_end) {
      return "item mark " + std::to_string(i) + " differs";
    }
  }
  return "";
}

const Names::Index& Names::index() const {
  if (index_) return *index_;
  auto made = std::make_shared<Index>();
  for (std::uint32_t i = 0; i < declarations_.size(); ++i) {
    const Declaration& d = declarations_[i];
    if (d.kind != DeclarationKind::parameter || d.container == kNoDeclaration) continue;
    auto& runs = made->parameter_runs;
    if (!runs.empty() && runs.back().function == d.container && runs.back().end == i) {
      ++runs.back().end;
    } else {
      runs.push_back({d.container, i, i + 1});
    }
  }
  std::sort(made->parameter_runs.begin(), made->parameter_runs.end(),
            [](const Index::ParameterRun& a, const Index::ParameterRun& b) { return a.function < b.function; });
  const std::size_t count = declarations_.size();
  made->first_of.assign(count + 1, 0);
  for (const Occurrence& occurrence : occurrences_) ++made->first_of[occurrence.declaration + 1];
  for (std::size_t i = 0; i < count; ++i) made->first_of[i + 1] += made->first_of[i];
  made->by_declaration.resize(occurrences_.size());
  std::vector<std::uint32_t> next(made->first_of.begin(), made->first_of.end() - 1);
  for (std::uint32_t i = 0; i < occurrences_.size(); ++i) made->by_declaration[next[occurrences_[i].declaration]++] = i;
  index_ = std::move(made);
  return *index_;
}

bool Names::is_first_definition(std::uint32_t item) const { return !(visible_[item] == kNowhere); }

Names::ChildNames Names::of_children(std::uint32_t first, std::uint32_t end) const {
  const auto item_end = [this](std::uint32_t child) { return child == 0 ? 0u : item_ends_[child - 1]; };
  const auto local_end = [this](std::uint32_t child) {
    return child == 0 ? item_count_ : item_marks_[child - 1].declarations_end;
  };
  const auto occurrence_end = [this](std::uint32_t child) {
    return child == 0 ? 0u : item_marks_[child - 1].occurrences_end;
  };
  return {{item_end(first), item_end(end)},
          {local_end(first), local_end(end)},
          {occurrence_end(first), occurrence_end(end)}};
}

std::optional<std::uint32_t> Names::at(std::size_t offset) const {
  // The last occurrence that begins at or before the offset.
  const auto after = std::upper_bound(occurrences_.begin(), occurrences_.end(), offset,
                                      [](std::size_t at, const Occurrence& o) { return at < o.name.begin; });
  if (after == occurrences_.begin()) return std::nullopt;
  const Occurrence& occurrence = *(after - 1);
  if (offset > occurrence.name.end) return std::nullopt;
  return occurrence.declaration;
}

std::vector<Occurrence> Names::occurrences_of(std::uint32_t declaration) const {
  std::vector<Occurrence> out;
  if (declaration >= declarations_.size()) return out;
  const Index& by = index();
  out.reserve(by.first_of[declaration + 1] - by.first_of[declaration]);
  for (std::uint32_t i = by.first_of[declaration]; i < by.first_of[declaration + 1]; ++i) {
    out.push_back(occurrences_[by.by_declaration[i]]);
  }
  return out;
}

std::vector<std::uint32_t> Names::parameters_of(std::uint32_t function) const {
  std::vector<std::uint32_t> out;
  const auto& runs = index().parameter_runs;
  const auto run = std::lower_bound(runs.begin(), runs.end(), function,
                                    [](const Index::ParameterRun& r, std::uint32_t f) { return r.function < f; });
  if (run == runs.end() || run->function != function) return out;
  for (std::uint32_t i = run->first; i < run->end; ++i) out.push_back(i);
  return out;
}

std::vector<std::uint32_t> Names::visible_at(std::size_t offset) const {
  struct Candidate {
    int rank;  // locals, module constants, top-level items
    std::uint32_t order;
    std::uint32_t decl;
  };
  std::vector<Candidate> candidates;
  for (std::uint32_t i = 0; i < declarations_.size(); ++i) {
    const Span visible = visible_[i];
    if (offset < visible.begin || offset > visible.end) continue;
    switch (declarations_[i].kind) {
      case DeclarationKind::parameter:
      case DeclarationKind::let_binding:
      case DeclarationKind::match_binder: candidates.push_back({0, UINT32_MAX - visible.begin, i}); break;
      case DeclarationKind::module_constant: candidates.push_back({1, i, i}); break;
      default: candidates.push_back({2, i, i}); break;
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
  });
  std::vector<std::uint32_t> out;
  std::unordered_map<std::string_view, bool> seen;
  for (const Candidate& candidate : candidates) {
    if (seen.try_emplace(tree_->span_text(declarations_[candidate.decl].name), true).second) {
      out.push_back(candidate.decl);
    }
  }
  return out;
}

}  // namespace tarnu::syntax
