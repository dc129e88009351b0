// The checks: the parser's problems turned into findings with messages that say what to do, then the facts
// about names, read off the resolver's declarations and occurrences.
#include "syntax/checks.h"

#include "syntax/calls.h"
#include "syntax/name_hash.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tarnu::syntax {
namespace {

std::string quoted(std::string_view text) {
  std::string out = "`";
  out.append(text);
  out += '`';
  return out;
}

std::string_view closer_of(std::string_view opener) {
  if (opener == "(") return ")";
  if (opener == "[") return "]";
  if (opener == "<") return ">";
  return "}";
}

void add_problems(const Tree& tree, std::vector<Finding>& out) {
  for (const Problem& problem : tree.problems()) {
    const std::string_view text = tree.span_text(problem.span);
    switch (problem.kind) {
      case ProblemKind::unclosed_delimiter: {
        const std::string closer = quoted(closer_of(text));
        out.push_back({CheckCode::unclosed_delimiter, problem.span,
                       "this " + quoted(text) + " is never closed: add " + closer,
                       Span{problem.closed_at, problem.closed_at}, closer + " is missing here"});
        break;
      }
      case ProblemKind::unexpected_delimiter:
        out.push_back({CheckCode::unexpected_delimiter,
                       problem.span,
                       "this " + quoted(text) + " closes nothing that is open here: remove it",
                       std::nullopt,
                       {}});
        break;
      case ProblemKind::unterminated_comment:
        out.push_back({CheckCode::unterminated_comment,
                       {problem.span.begin, problem.span.begin + 2},
                       "this comment is never closed: add `*/` where it ends",
                       std::nullopt,
                       {}});
        break;
      case ProblemKind::syntax:
        out.push_back({CheckCode::syntax, problem.span, std::string(problem.message), std::nullopt, {}});
        break;
      case ProblemKind::too_deep: break;  // a limit of the analysis, not a fault of the text
    }
  }
}

bool is_top_level(DeclarationKind kind) {
  return kind == DeclarationKind::function || kind == DeclarationKind::type_alias || kind == DeclarationKind::constant;
}

void add_duplicate(const Tree& tree, const Names& names, std::uint32_t later, std::uint32_t first,
                   std::vector<Finding>& out) {
  const auto& declarations = names.declarations();
  const std::string_view name = tree.span_text(declarations[later].name);
  out.push_back({CheckCode::duplicate_definition, declarations[later].name,
                 quoted(name) + " is already defined: rename or remove this one", declarations[first].name,
                 "the first " + quoted(name)});
}

// Two definitions of one name at one level among declarations [range.begin, range.end), of those that
// `counted` selects. The definitions are sorted by level and name (names numbered in a NameTable), so that
// each later one finds the first of its run without a map node per definition.
template <class Counted>
void add_duplicates(const Tree& tree, const Names& names, Span range, Counted counted, std::vector<Finding>& out) {
  const auto& declarations = names.declarations();
  struct Definition {
    DeclarationKind kind;
    std::uint32_t container;
    std::uint32_t name;
    std::uint32_t index;
    auto key() const { return std::tuple(kind, container, name, index); }
  };
  std::vector<Definition> definitions;
  for (std::uint32_t i = range.begin; i < range.end; ++i) {
    const Declaration& d = declarations[i];
    if (counted(d)) definitions.push_back({d.kind, d.container, 0, i});
  }
  NameTable numbers;
  numbers.reserve(definitions.size());
  for (Definition& definition : definitions) {
    definition.name = numbers.add(tree.span_text(declarations[definition.index].name));
  }
  std::sort(definitions.begin(), definitions.end(),
            [](const Definition& a, const Definition& b) { return a.key() < b.key(); });
  std::vector<std::pair<std::uint32_t, std::uint32_t>> repeated;  // (the later one, the first)
  for (std::size_t i = 1, first = 0; i < definitions.size(); ++i) {
    const Definition& a = definitions[first];
    const Definition& b = definitions[i];
    if (a.kind == b.kind && a.container == b.container && a.name == b.name) {
      repeated.emplace_back(b.index, a.index);
    } else {
      first = i;
    }
  }
  std::sort(repeated.begin(), repeated.end());
  for (const auto& [later, first] : repeated) add_duplicate(tree, names, later, first, out);
}

// Functions, type aliases and top-level constants, known to the whole document: compared only when the
// resolver found a later definition of a name while collecting the items (one not the one its name stands
// for), which is rare.
void add_top_level_duplicates(const Tree& tree, const Names& names, std::vector<Finding>& out) {
  const auto& declarations = names.declarations();
  bool repeated = false;
  for (std::uint32_t d = 0; d < names.item_count() && !repeated; ++d) {
    repeated = is_top_level(declarations[d].kind) && !names.is_first_definition(d);
  }
  if (!repeated) return;
  add_duplicates(
      tree, names, {0, names.item_count()}, [](const Declaration& d) { return is_top_level(d.kind); }, out);
}

// The constants of one module, the parameters of one function. The parameters of a function without a name
// have no container: those of two such functions are not at one level (the function is reported for its
// missing name).
void add_contained_duplicates(const Tree& tree, const Names& names, Span range, std::vector<Finding>& out) {
  add_duplicates(
      tree, names, range,
      [](const Declaration& d) {
        return (d.kind == DeclarationKind::module_constant || d.kind == DeclarationKind::parameter) &&
               d.container != kNoDeclaration;
      },
      out);
}

// The declared type of the parameter each argument of a call to a user function is passed to, by the
// argument's span; an argument whose parameter has no type, or no parameter, maps to nothing.
std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<Span>> parameter_types(const Tree& tree,
                                                                                       const Names& names) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<Span>> out;
  for (const CallSite& call : calls(tree)) {
    if (call.kind != CalleeKind::function) continue;
    const auto function = names.at(call.callee.begin);
    if (!function || names.declarations()[*function].kind != DeclarationKind::function) continue;
    const std::vector<std::uint32_t> parameters = names.parameters_of(*function);
    for (std::size_t i = 0; i < call.argument_spans.size(); ++i) {
      const Span argument = call.argument_spans[i];
      out[{argument.begin, argument.end}] =
          i < parameters.size() ? names.declarations()[parameters[i]].type : std::nullopt;
    }
  }
  return out;
}

// The one type every use is passed to, as written; nothing when a use is not a straight argument of a user
// function or the types differ.
std::optional<Span> agreed_type(const Tree& tree, const std::vector<Span>& uses,
                                const std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<Span>>& types) {
  std::optional<Span> agreed;
  for (const Span& use : uses) {
    const auto found = types.find({use.begin, use.end});
    if (found == types.end() || !found->second) return std::nullopt;
    if (agreed && tree.span_text(*agreed) != tree.span_text(*found->second)) return std::nullopt;
    agreed = found->second;
  }
  return agreed;
}

// `M::X` in an expression where the document has `mod M` but no X in it.
void add_undeclared(const Tree& tree, const Names& names, std::vector<Finding>& out, std::uint32_t first_node = 0,
                    std::uint32_t end_node = UINT32_MAX) {
  const Tokens& tokens = tree.tokens();
  const std::size_t first = out.size();
  std::map<std::pair<std::string_view, std::string_view>, std::vector<Span>> uses;  // whole paths
  end_node = std::min<std::uint32_t>(end_node, static_cast<std::uint32_t>(tree.nodes().size()));
  for (std::uint32_t i = first_node; i < end_node; ++i) {
    const Node& node = tree.node(i);
    if (node.kind != NodeKind::path) continue;
    std::uint32_t segments[2];
    int count = 0;
    for (std::uint32_t t = node.first_token; t < node.end_token && count <= 2; ++t) {
      if (tokens.kinds[t] == TokenKind::identifier) {
        if (count < 2) segments[count] = t;
        ++count;
      }
    }
    // `jet::` names a jet, never a module (the resolver gives it no declaration): no search needed.
    if (count != 2 || tree.token_text(segments[0]) == "jet") continue;
    const auto module = names.at(tokens.starts[segments[0]]);
    if (!module || names.declarations()[*module].kind != DeclarationKind::module) continue;
    const Span member = tokens.span(segments[1]);
    if (names.at(member.begin)) continue;
    const std::string_view module_name = tree.token_text(segments[0]);
    const std::string_view name = tree.span_text(member);
    out.push_back({CheckCode::undeclared_module_constant,
                   member,
                   "`mod " + std::string(module_name) + "` declares no " + quoted(name) + ": add `const " +
                       std::string(name) + ": TYPE = ...;` to it",
                   names.declarations()[*module].name,
                   "`mod " + std::string(module_name) + "` is here",
                   {}});
    uses[{module_name, name}].push_back(tree.span(i));
  }
  if (out.size() == first) return;
  const auto types = parameter_types(tree, names);
  for (std::size_t i = first; i < out.size(); ++i) {
    const Finding& finding = out[i];
    const std::string_view module = tree.span_text(*finding.related);
    out[i].suggested_type = agreed_type(tree, uses[{module, tree.span_text(finding.span)}], types);
  }
}

// Among the locals of some of the root's children, counted among those children's occurrences (a local
// occurs nowhere else).
void add_unused(const Tree& tree, const Names& names, const Names::ChildNames& children, std::vector<Finding>& out) {
  const auto& declarations = names.declarations();
  const Span locals = children.locals;
  std::vector<std::uint32_t> counts(locals.end - locals.begin);
  const auto& occurrences = names.occurrences();
  for (std::uint32_t o = children.occurrences.begin; o < children.occurrences.end; ++o) {
    const std::uint32_t declaration = occurrences[o].declaration;
    if (declaration >= locals.begin && declaration < locals.end) ++counts[declaration - locals.begin];
  }
  for (std::uint32_t i = locals.begin; i < locals.end; ++i) {
    const Declaration& d = declarations[i];
    if (d.kind != DeclarationKind::parameter && d.kind != DeclarationKind::let_binding &&
        d.kind != DeclarationKind::match_binder) {
      continue;
    }
    const std::string_view name = tree.span_text(d.name);
    if (name.starts_with('_') || counts[i - locals.begin] > 1) continue;
    out.push_back({CheckCode::unused,
                   d.name,
                   quoted(name) + " is never used: remove it, or name it `_" + std::string(name) + "`",
                   std::nullopt,
                   {}});
  }
}

bool undeclared_in(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.code == CheckCode::undeclared_module_constant; });
}

// A finding of an item that a reparse kept or moved, where it is now: its spans at or past `moved_from` (an
// offset of the text before, where the first item moved began) moved by `shift`, the others as they were.
Finding moved_with_items(Finding finding, std::uint32_t moved_from, std::uint32_t shift) {
  const auto moved = [&](Span span) {
    return span.begin < moved_from ? span : Span{span.begin + shift, span.end + shift};
  };
  finding.span = moved(finding.span);
  if (finding.related) finding.related = moved(*finding.related);
  return finding;
}

void in_document_order(std::vector<Finding>& out) {
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.span.begin < b.span.begin; });
}

}  // namespace

std::vector<Finding> check(const Tree& tree, const Names& names) {
  const auto all = static_cast<std::uint32_t>(names.declarations().size());
  std::vector<Finding> out;
  add_problems(tree, out);
  add_top_level_duplicates(tree, names, out);
  add_contained_duplicates(tree, names, {0, all}, out);
  add_undeclared(tree, names, out);
  add_unused(tree, names, names.of_children(0, static_cast<std::uint32_t>(tree.root_children().size())), out);
  in_document_order(out);
  return out;
}

namespace {

// check_moved, copying the findings before or, when they are not const, taking their texts.
template <class Findings> std::optional<std::vector<Finding>> moved_findings(const Tree& tree, Findings& before) {
  using Taken = std::conditional_t<std::is_const_v<Findings>, const Finding&, Finding&&>;
  const auto& reuse = tree.reuse();
  if (!reuse || reuse->kept != reuse->new_after || reuse->kept != reuse->old_after || undeclared_in(before)) {
    return std::nullopt;
  }
  const auto& children = tree.root_children();
  // Spans of the items kept end before the first item moved begins, at `moved_from` in the text before.
  const std::uint32_t moved_from =
      reuse->new_after < children.size() ? tree.span(children[reuse->new_after]).begin - reuse->byte_shift : UINT32_MAX;
  // Both lists are in document order already: merged, the problems first where they begin together, as
  // in_document_order leaves them.
  std::vector<Finding> problems;
  add_problems(tree, problems);
  std::vector<Finding> out;
  out.reserve(before.size() + problems.size());
  auto problem = problems.begin();
  for (auto& finding : before) {
    if (finding.code != CheckCode::duplicate_definition && finding.code != CheckCode::unused) continue;
    Finding moved = moved_with_items(static_cast<Taken>(finding), moved_from, reuse->byte_shift);
    for (; problem != problems.end() && problem->span.begin <= moved.span.begin; ++problem)
      out.push_back(std::move(*problem));
    out.push_back(std::move(moved));
  }
  std::move(problem, problems.end(), std::back_inserter(out));
  return out;
}

}  // namespace

std::optional<std::vector<Finding>> check_moved(const Tree& tree, const std::vector<Finding>& before) {
  return moved_findings(tree, before);
}

std::optional<std::vector<Finding>> check_moved(const Tree& tree, std::vector<Finding>&& before) {
  return moved_findings(tree, before);
}

// Problems cost little to find again, and so do the definitions known to the whole document. What lies
// inside one item (names defined twice in one container, names never used, module constants used but not
// declared) is looked for only in the items parsed again: in the others it is what it was, moved, as their
// names are. With the same items and no missing constant before, a missing constant can only be used in the
// items parsed again, so that its every use is among them (its fix looks at them all; the parameters it is
// passed to are looked up in the whole document).
std::vector<Finding> check(const Tree& tree, const Names& names, const std::vector<Finding>& before) {
  if (auto moved = check_moved(tree, before)) return std::move(*moved);
  const auto& reuse = tree.reuse();
  if (!reuse || !names.items_as_before() || undeclared_in(before)) return check(tree, names);
  const auto& children = tree.root_children();
  const auto size = static_cast<std::uint32_t>(tree.text().size());
  // Findings of the items kept begin before the end of the last one, where the text is as it was; those of
  // the items moved, at or after where the first one began.
  const std::uint32_t kept_end = reuse->kept > 0 ? tree.span(children[reuse->kept - 1]).end : 0;
  const std::uint32_t end = reuse->new_after < children.size() ? tree.span(children[reuse->new_after]).begin : size;
  const std::uint32_t old_end = end - reuse->byte_shift;  // modulo 2^32, as the shift
  const auto parsed = names.of_children(reuse->kept, reuse->new_after);

  std::vector<Finding> out;
  out.reserve(before.size() + 8);  // mostly the findings before, moved
  add_problems(tree, out);
  add_top_level_duplicates(tree, names, out);
  add_contained_duplicates(tree, names, parsed.items, out);
  add_contained_duplicates(tree, names, parsed.locals, out);
  // Those of a kind, in the items kept or moved.
  const auto add_before = [&](CheckCode code, auto&& still) {
    for (const Finding& finding : before) {
      if (finding.code != code) continue;
      if (finding.span.begin >= kept_end && finding.span.begin < old_end) continue;  // in an item parsed again
      Finding moved = moved_with_items(finding, old_end, reuse->byte_shift);
      if (still(moved)) out.push_back(std::move(moved));
    }
  };
  add_before(CheckCode::duplicate_definition, [&](const Finding& moved) {
    const auto declaration = names.at(moved.span.begin);
    return declaration && !is_top_level(names.declarations()[*declaration].kind);
  });
  std::uint32_t first_node = 0;
  std::uint32_t end_node = 0;
  if (reuse->kept < reuse->new_after) {
    const std::uint32_t last = children[reuse->new_after - 1];
    first_node = children[reuse->kept] + 1 - tree.node(children[reuse->kept]).size;
    end_node = last + 1;
  }
  add_undeclared(tree, names, out, first_node, end_node);
  add_before(CheckCode::unused, [](const Finding&) { return true; });
  add_unused(tree, names, parsed, out);
  in_document_order(out);
  return out;
}

}  // namespace tarnu::syntax
