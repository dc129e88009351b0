// The outline of a document, and the symbols of every open document that match a query.
#include <algorithm>
#include <cctype>

#include "server/backend.h"
#include "syntax/structure.h"

namespace tarnu::server {
namespace {

lsp::SymbolKind kind_of(syntax::SymbolKind kind) {
  switch (kind) {
    case syntax::SymbolKind::function: return lsp::symbol_kinds::function;
    case syntax::SymbolKind::constant: return lsp::symbol_kinds::constant;
    case syntax::SymbolKind::module: return lsp::symbol_kinds::module;
    case syntax::SymbolKind::type_alias: return lsp::symbol_kinds::type_parameter;
  }
  return lsp::symbol_kinds::constant;
}

// The offsets of an outline, taken in document order (a symbol's start, its name, its children, its end),
// never decrease: the positions step forward through the lines instead of searching them.
lsp::DocumentSymbol nested(const syntax::Symbol& symbol, ForwardPositions& at) {
  lsp::DocumentSymbol out{.name = symbol.name,
                          .detail = symbol.detail.empty() ? std::nullopt : std::optional(symbol.detail),
                          .kind = kind_of(symbol.kind)};
  out.range.start = at.position(symbol.range.begin);
  out.selectionRange = {at.position(symbol.selection.begin), at.position(symbol.selection.end)};
  if (!symbol.children.empty()) {
    out.children.emplace();
    for (const auto& child : symbol.children) out.children->push_back(nested(child, at));
  }
  out.range.end = at.position(symbol.range.end);
  return out;
}

// Modules first, then their members, each with the module as its container.
void flatten(const std::vector<syntax::Symbol>& symbols, const std::string& uri, ForwardPositions& at,
             const std::string* container, std::vector<lsp::SymbolInformation>& out) {
  for (const auto& symbol : symbols) {
    const std::size_t index = out.size();
    out.push_back({.name = symbol.name,
                   .kind = kind_of(symbol.kind),
                   .location = {lsp::DocumentUri{uri}, {at.position(symbol.range.begin), {}}},
                   .containerName = container ? std::optional(*container) : std::nullopt});
    flatten(symbol.children, uri, at, &symbol.name, out);
    out[index].location.range.end = at.position(symbol.range.end);
  }
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

asio::awaitable<lsp::Answer<std::optional<lsp::DocumentSymbols>>> Backend::document_symbol(
    lsp::DocumentSymbolParams params) {
  if (!offers(lsp::Feature::symbols)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<lsp::DocumentSymbols>();
  const auto outline = syntax::outline(document->tree());
  const Positions positions_of = positions(*document);
  ForwardPositions at(positions_of);
  if (options_.hierarchical_symbols) {
    std::vector<lsp::DocumentSymbol> symbols;
    for (const auto& symbol : outline) symbols.push_back(nested(symbol, at));
    co_return std::optional<lsp::DocumentSymbols>(std::move(symbols));
  }
  std::vector<lsp::SymbolInformation> symbols;
  flatten(outline, params.textDocument.uri.href, at, nullptr, symbols);
  co_return std::optional<lsp::DocumentSymbols>(std::move(symbols));
}

asio::awaitable<lsp::Answer<std::vector<lsp::SymbolInformation>>> Backend::workspace_symbol(
    lsp::WorkspaceSymbolParams params) {
  if (!offers(lsp::Feature::symbols)) co_return lsp::Refusal::method_not_found();
  const std::string query = lower(params.query);
  auto reader = co_await documents_.read();
  std::vector<lsp::SymbolInformation> found;
  reader.for_each([&](const std::string& uri, document::Document& document) {
    std::vector<lsp::SymbolInformation> symbols;
    const Positions positions_of = positions(document);
    ForwardPositions at(positions_of);
    flatten(syntax::outline(document.tree()), uri, at, nullptr, symbols);
    for (auto& symbol : symbols) {
      if (lower(symbol.name).find(query) != std::string::npos) found.push_back(std::move(symbol));
    }
  });
  // The map's order is the hash's: sort so that the same documents always answer alike.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.location.uri.href < b.location.uri.href; });
  co_return found;
}

}  // namespace tarnu::server
