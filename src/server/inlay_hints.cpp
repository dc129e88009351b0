// Inlay hints: the parameter's name before each argument of a call whose parameters are known, and after the
// closing brace of a long function or match, what it closes.
#include <unordered_map>

#include "docs/jets.h"
#include "server/backend.h"
#include "syntax/calls.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

constexpr lsp::UInteger kParameterHint = 2;
// A closing brace gets its hint when the construct spans this many lines, both ends counted.
constexpr std::uint32_t kLongConstruct = 10;

// The names of the parameters of the function or jet called; an empty name for one written as a tuple.
std::vector<std::string> parameter_names(const syntax::Names& names, const syntax::CallSite& call) {
  std::vector<std::string> out;
  if (call.kind == syntax::CalleeKind::jet) {
    const docs::Jet* jet = docs::find_jet(call.name);
    if (!jet || !jet->parameters_known) return out;
    for (const auto& parameter : jet->parameters)
      out.push_back(parameter.label.starts_with("(") ? "" : parameter.label);
  } else if (call.kind == syntax::CalleeKind::function) {
    const auto function = names.at(call.callee.begin);
    if (!function || names.declarations()[*function].kind != syntax::DeclarationKind::function) return out;
    for (auto parameter : names.parameters_of(*function)) {
      out.emplace_back(names.tree().span_text(names.declarations()[parameter].name));
    }
  }
  return out;
}

}  // namespace

asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::InlayHint>>>> Backend::inlay_hint(
    lsp::InlayHintParams params) {
  if (!offers(lsp::Feature::inlayHints)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<std::vector<lsp::InlayHint>>();
  const Positions at = positions(*document);
  const std::size_t begin = at.offset(params.range.start);
  const std::size_t end = at.offset(params.range.end);
  const auto& tree = document->tree();
  const auto& names = document->names();
  std::vector<std::pair<std::size_t, lsp::InlayHint>> hints;  // by offset, to hand them out in order

  for (const auto& call : syntax::calls(tree)) {
    if (call.arguments.end < begin || call.arguments.begin > end) continue;
    const auto parameters = parameter_names(names, call);
    for (std::size_t i = 0; i < call.argument_spans.size() && i < parameters.size(); ++i) {
      const auto argument = call.argument_spans[i];
      if (parameters[i].empty() || argument.begin == argument.end) continue;
      if (argument.begin < begin || argument.begin > end) continue;
      if (tree.span_text(argument) == parameters[i]) continue;  // `f(pk)` for a parameter `pk` says it already
      hints.push_back({argument.begin,
                       {.position = at.position(argument.begin),
                        .label = parameters[i] + ":",
                        .kind = kParameterHint,
                        .paddingRight = true}});
    }
  }

  // The functions by where their item ends, which is where their node ends.
  std::unordered_map<std::uint32_t, std::uint32_t> functions;
  for (std::uint32_t d = 0; d < names.declarations().size(); ++d) {
    if (names.declarations()[d].kind == syntax::DeclarationKind::function)
      functions.emplace(names.declarations()[d].full.end, d);
  }
  std::vector<std::uint32_t> children;
  for (std::uint32_t index = 0; index < tree.nodes().size(); ++index) {
    const auto& node = tree.node(index);
    if (node.kind != syntax::NodeKind::function && node.kind != syntax::NodeKind::match) continue;
    const auto span = tree.span(index);
    if (span.end == 0 || tree.text()[span.end - 1] != '}' || span.end < begin || span.end > end) continue;
    std::string label;
    std::size_t opening = span.begin;  // where the construct's first line is: its `fn` or `match`
    if (node.kind == syntax::NodeKind::function) {
      const auto found = functions.find(span.end);
      if (found == functions.end()) continue;
      const auto& declaration = names.declarations()[found->second];
      opening = declaration.name.begin;
      label = "fn ";
      label += tree.span_text(declaration.name);
    } else {
      tree.children(index, children);
      label = "match";
      if (!children.empty()) {
        label += ' ';
        label += tree.span_text(tree.span(children.front()));
      }
    }
    const auto last = at.position(span.end);
    if (last.line - at.position(opening).line + 1 < kLongConstruct) continue;
    hints.push_back({span.end, {.position = last, .label = std::move(label), .paddingLeft = true}});
  }
  std::stable_sort(hints.begin(), hints.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<lsp::InlayHint> out;
  for (auto& [offset, hint] : hints) out.push_back(std::move(hint));
  co_return std::optional(std::move(out));
}

}  // namespace tarnu::server
