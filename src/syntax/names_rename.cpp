// Whether a rename is safe: the new name must be an identifier no keyword or built-in name takes, and the
// text renamed (every occurrence of the declaration replaced) must resolve as the original does. That is
// checked by parsing and resolving the renamed copy and comparing every occurrence, its position shifted by
// the edits before it: capture in either direction, and a use that stops or starts resolving, shows there.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "syntax/items.h"
#include "syntax/names.h"

namespace tarnu::syntax {
namespace {

bool is_identifier(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

bool is_keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 9> keywords = {"fn",   "let", "const", "mod",  "match",
                                                               "type", "pub", "true",  "false"};
  return std::find(keywords.begin(), keywords.end(), name) != keywords.end();
}

// Messages are joined from parts rather than with operator+, which g++ 12 at -O3 warns about wrongly
// (-Wrestrict on the inlined copies).
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out.append(part);
  return out;
}

std::string quoted(std::string_view name) { return join({"`", name, "`"}); }

// The renamed text and, for mapping offsets, where each edit began in the original.
struct Renamed {
  std::string text;
  std::vector<std::uint32_t> edit_begins;
  std::int64_t delta_per_edit = 0;

  // Where a name that starts at `offset` starts after the edits: shifted by each edit before it (names do
  // not overlap, so an edit begins before it only if it also ends before it).
  std::uint32_t map(std::uint32_t offset) const {
    const auto before = std::lower_bound(edit_begins.begin(), edit_begins.end(), offset) - edit_begins.begin();
    return static_cast<std::uint32_t>(offset + delta_per_edit * before);
  }
};

Renamed apply(const Tree& tree, const std::vector<Occurrence>& occurrences, std::string_view new_name) {
  Renamed out;
  const std::string_view text = tree.text();
  std::uint32_t copied = 0;
  for (const Occurrence& occurrence : occurrences) {
    out.text.append(text.substr(copied, occurrence.name.begin - copied));
    out.text.append(new_name);
    copied = occurrence.name.end;
    out.edit_begins.push_back(occurrence.name.begin);
    out.delta_per_edit = static_cast<std::int64_t>(new_name.size()) - (occurrence.name.end - occurrence.name.begin);
  }
  out.text.append(text.substr(copied));
  return out;
}

}  // namespace

std::string describe(const Names& names, std::uint32_t declaration) {
  const Tree& tree = names.tree();
  const Declaration& decl = names.declarations()[declaration];
  const std::string name = quoted(tree.span_text(decl.name));
  const std::string owner =
      decl.container == kNoDeclaration ? "" : quoted(tree.span_text(names.declarations()[decl.container].name));
  const auto with = [&](std::string_view what, std::string_view link) {
    return owner.empty() ? join({what, name}) : join({what, name, link, owner});
  };
  switch (decl.kind) {
    case DeclarationKind::function: return with("the function ", "");
    case DeclarationKind::constant: return with("the constant ", "");
    case DeclarationKind::type_alias: return with("the type alias ", "");
    case DeclarationKind::module: return with("the module ", "");
    case DeclarationKind::module_constant: return with("the constant ", " of ");
    case DeclarationKind::parameter: return with("the parameter ", " of ");
    case DeclarationKind::let_binding: return with("the `let` binding ", " in ");
    case DeclarationKind::match_binder: return with("the match binder ", " in ");
  }
  return name;
}

std::optional<std::string> Names::rename_conflict(std::uint32_t declaration, std::string_view new_name) const {
  if (declaration >= declarations_.size()) return "no declaration to rename";
  const std::string quoted_new = quoted(new_name);
  if (!is_identifier(new_name)) return join({quoted_new, " is not an identifier"});
  if (is_keyword(new_name)) return join({quoted_new, " is a keyword"});
  if (is_builtin_type(new_name)) return join({quoted_new, " is a built-in type"});
  if (is_variant(new_name)) return join({quoted_new, " is a built-in constructor"});
  const std::string_view old_name = tree_->span_text(declarations_[declaration].name);
  if (new_name == old_name) return std::nullopt;

  // Two definitions of one name at one level: the renamed one would be ignored or hide the other, whether or
  // not anything uses them yet.
  const auto level = [](const Declaration& d) {
    switch (d.kind) {
      case DeclarationKind::let_binding:
      case DeclarationKind::match_binder: return std::pair{-1, kNoDeclaration};
      case DeclarationKind::module_constant:
      case DeclarationKind::parameter: return std::pair{static_cast<int>(d.kind), d.container};
      default: return std::pair{static_cast<int>(d.kind), kNoDeclaration};
    }
  };
  const auto target_level = level(declarations_[declaration]);
  for (std::uint32_t i = 0; i < declarations_.size() && target_level.first >= 0; ++i) {
    if (i != declaration && level(declarations_[i]) == target_level &&
        tree_->span_text(declarations_[i].name) == new_name) {
      return join({quoted_new, " is already the name of ", describe(*this, i)});
    }
  }

  const Renamed renamed = apply(*tree_, occurrences_of(declaration), new_name);
  const Tree tree = parse(renamed.text);
  const Names after(tree);
  std::unordered_map<std::uint32_t, std::uint32_t> declaration_at;  // name start -> declaration, after
  for (std::uint32_t i = 0; i < after.declarations().size(); ++i) {
    declaration_at.emplace(after.declarations()[i].name.begin, i);
  }
  const std::vector<Occurrence>& now = after.occurrences();
  std::vector<bool> matched(now.size(), false);
  for (const Occurrence& occurrence : occurrences_) {
    const std::uint32_t at = renamed.map(occurrence.name.begin);
    const auto found = std::lower_bound(
        now.begin(), now.end(), at, [](const Occurrence& o, std::uint32_t offset) { return o.name.begin < offset; });
    const bool renamed_use = occurrence.declaration == declaration;
    if (found == now.end() || found->name.begin != at) {
      return join({"a use of ", describe(*this, occurrence.declaration), " would no longer name it once ",
                   quoted(old_name), " is renamed to ", quoted_new});
    }
    matched[static_cast<std::size_t>(found - now.begin())] = true;
    const auto expected = declaration_at.find(renamed.map(declarations_[occurrence.declaration].name.begin));
    if (expected != declaration_at.end() && expected->second == found->declaration) continue;
    if (renamed_use) return join({quoted_new, " would be captured by ", describe(after, found->declaration)});
    return join({quoted_new, " would capture a use of ", describe(*this, occurrence.declaration)});
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (!matched[i]) {
      return join({"a use of ", quoted_new, " that names nothing now would come to name ",
                   describe(after, now[i].declaration)});
    }
  }
  return std::nullopt;
}

}  // namespace tarnu::syntax
