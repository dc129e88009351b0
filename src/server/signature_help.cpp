// Signature help: inside the argument list of a call, the signature of the function or jet called, with the
// argument the cursor is in. User functions are described by their declaration and doc comment, jets by the
// reference.
#include "docs/jets.h"
#include "server/backend.h"
#include "server/describe.h"
#include "syntax/calls.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

// White space runs made one space, and none at either end.
std::string collapse(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // This is set only once something has been written, and it is spent only when a character
      // follows. Leading and trailing runs therefore add nothing: "  a,\n  b " gives "a, b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string doc_comment_text(std::string_view above) {
  std::string out;
  bool in_block = false;
  for (std::size_t at = 0; at < above.size();) {
    auto end = above.find('\n', at);
    if (end == std::string_view::npos) end = above.size();
    std::string_view line = above.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!in_block && line.starts_with("///")) {
      line.remove_prefix(3);
    } else if (in_block || line.starts_with("/**")) {
      if (line.starts_with("/**")) line.remove_prefix(3);
      in_block = !line.ends_with("*/");
      if (!in_block) line.remove_suffix(2);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      if (line.starts_with("*")) line.remove_prefix(1);
    } else {
      continue;  // the item's own keywords, or a plain comment
    }
    // Only one space after the marker is removed, so deeper indentation stays: "///   code" keeps
    // "  code".
    if (line.starts_with(" ")) line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // Empty lines before the first text are dropped. Later ones stay as breaks, and those at the
    // end are trimmed after the loop.
    if (!out.empty() || !line.empty()) {
      if (!out.empty()) out += '\n';
      out += line;
    }
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Builds "name(p: T, q: U) -> R". Each parameter's label is the exact piece written into the
// signature label.
std::optional<lsp::SignatureInformation> function_signature(const syntax::Names& names, std::uint32_t function) {
  const auto& tree = names.tree();
  const auto& declaration = names.declarations()[function];
  lsp::SignatureInformation signature{.label = std::string(tree.span_text(declaration.name)) + "("};
  signature.parameters.emplace();
  bool first = true;
  for (const auto index : names.parameters_of(function)) {
    const auto& parameter = names.declarations()[index];
    std::string label(tree.span_text(parameter.name));
    if (parameter.type) label += ": " + collapse(tree.span_text(*parameter.type));
    if (!first) signature.label += ", ";
    first = false;
    signature.label += label;
    signature.parameters->push_back({.label = std::move(label)});
  }
  signature.label += ")";
  // The return type, as written between the parameter list and the body.
  const std::string_view item = tree.span_text(declaration.full);
  const std::size_t name_end = declaration.name.end - declaration.full.begin;
  const std::size_t body = item.find('{', name_end);
  // The head runs from the name to the first brace, or to the item's end when there is none. For
  // "add(a: u32) -> u32 {" it gives " -> u32".
  const std::string_view head = item.substr(name_end, body == std::string_view::npos ? item.npos : body - name_end);
  if (const auto arrow = head.find("->"); arrow != std::string_view::npos) {
    signature.label += " -> " + collapse(head.substr(arrow + 2));
  }
  // The doc comment is read from the item's text before its name. Keyword lines there are skipped
  // by doc_comment_text.
  const std::string doc = doc_comment_text(item.substr(0, declaration.name.begin - declaration.full.begin));
  if (!doc.empty()) signature.documentation = lsp::MarkupContent{"markdown", doc};
  return signature;
}

std::optional<lsp::SignatureInformation> jet_signature(std::string_view name) {
  const docs::Jet* jet = docs::find_jet(name);
  if (!jet) return std::nullopt;
  lsp::SignatureInformation signature{.label = jet->signature};
  if (!jet->description.empty()) signature.documentation = lsp::MarkupContent{"markdown", jet->description};
  // When the reference does not know the parameters, the result has no parameter entries at all.
  if (jet->parameters_known) {
    signature.parameters.emplace();
    for (const auto& parameter : jet->parameters) {
      lsp::ParameterInformation information{.label = parameter.label};
      if (!parameter.documentation.empty()) {
        information.documentation = lsp::MarkupContent{"markdown", parameter.documentation};
      }
      signature.parameters->push_back(std::move(information));
    }
  }
  return signature;
}

asio::awaitable<lsp::Answer<std::optional<lsp::SignatureHelp>>> Backend::signature_help(
    lsp::SignatureHelpParams params) {
  if (!offers(lsp::Feature::signatureHelp)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<lsp::SignatureHelp>();
  // call_at resolves the offset to a call and the argument it lies in. Outside any call there is
  // no help.
  const auto active = syntax::call_at(document->tree(), positions(*document).offset(params.position));
  if (!active) co_return std::optional<lsp::SignatureHelp>();
  std::optional<lsp::SignatureInformation> signature;
  if (active->call.kind == syntax::CalleeKind::jet) {
    signature = jet_signature(active->call.name);
  } else if (active->call.kind == syntax::CalleeKind::function) {
    const auto& names = document->names();
    // A user function is resolved through the name at the callee's start, and only a declaration
    // of kind function is described.
    const auto function = names.at(active->call.callee.begin);
    if (function && names.declarations()[*function].kind == syntax::DeclarationKind::function) {
      signature = function_signature(names, *function);
    }
  }
  // An unknown jet, an unresolved callee or any other callee kind gives a null result rather than
  // an error.
  if (!signature) co_return std::optional<lsp::SignatureHelp>();
  // There is only one signature, so the active signature is 0. The active parameter is the
  // argument index that call_at found.
  co_return std::optional(lsp::SignatureHelp{
      .signatures = {std::move(*signature)}, .activeSignature = 0, .activeParameter = active->active_argument});
}

}  // namespace tarnu::server
