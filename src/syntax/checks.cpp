// The checks: the parser's problems turned into findings with messages that say what to do, then the facts
// about names, read off the resolver's declarations and occurrences.
#include "syntax/checks.h"

#include "syntax/calls.h"
#include "syntax/name_hash.h"

#include <algorithm>
#include <map>
#include <tuple>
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

// Two definitions of one name at one level: functions, type aliases, top-level constants, the constants of
// one module, the parameters of one function. The definitions are sorted by level and name (names numbered
// in a NameTable), so that each later one finds the first of its run without a map node per definition.
void add_duplicates(const Tree& tree, const Names& names, std::vector<Finding>& out) {
  const auto& declarations = names.declarations();
  struct Definition {
    DeclarationKind kind;
    std::uint32_t container;
    std::uint32_t name;
    std::uint32_t index;
    auto key() const { return std::tuple(kind, container, name, index); }
  };
  NameTable numbers;
  numbers.reserve(declarations.size());
  std::vector<Definition> definitions;
  definitions.reserve(declarations.size());
  for (std::uint32_t i = 0; i < declarations.size(); ++i) {
    const Declaration& d = declarations[i];
    const bool counted = d.kind == DeclarationKind::function || d.kind == DeclarationKind::type_alias ||
                         d.kind == DeclarationKind::constant || d.kind == DeclarationKind::module_constant ||
                         d.kind == DeclarationKind::parameter;
    if (counted) definitions.push_back({d.kind, d.container, numbers.add(tree.span_text(d.name)), i});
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
  for (const auto& [later, first] : repeated) {
    const std::string_view name = tree.span_text(declarations[later].name);
    out.push_back({CheckCode::duplicate_definition, declarations[later].name,
                   quoted(name) + " is already defined: rename or remove this one", declarations[first].name,
                   "the first " + quoted(name)});
  }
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
void add_undeclared(const Tree& tree, const Names& names, std::vector<Finding>& out) {
  const Tokens& tokens = tree.tokens();
  const std::size_t first = out.size();
  std::map<std::pair<std::string_view, std::string_view>, std::vector<Span>> uses;  // whole paths
  for (std::uint32_t i = 0; i < tree.nodes().size(); ++i) {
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

void add_unused(const Tree& tree, const Names& names, std::vector<Finding>& out) {
  const auto& declarations = names.declarations();
  for (std::uint32_t i = 0; i < declarations.size(); ++i) {
    const Declaration& d = declarations[i];
    if (d.kind != DeclarationKind::parameter && d.kind != DeclarationKind::let_binding &&
        d.kind != DeclarationKind::match_binder) {
      continue;
    }
    const std::string_view name = tree.span_text(d.name);
    if (name.starts_with('_') || names.occurrence_count(i) > 1) continue;
    out.push_back({CheckCode::unused,
                   d.name,
                   quoted(name) + " is never used: remove it, or name it `_" + std::string(name) + "`",
                   std::nullopt,
                   {}});
  }
}

}  // namespace

std::vector<Finding> check(const Tree& tree, const Names& names) {
  std::vector<Finding> out;
  add_problems(tree, out);
  add_duplicates(tree, names, out);
  add_undeclared(tree, names, out);
  add_unused(tree, names, out);
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.span.begin < b.span.begin; });
  return out;
}

}  // namespace tarnu::syntax
