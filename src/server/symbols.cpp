// The outline of a document, and the symbols of every open document that match a query.
#include <algorithm>
#include <cctype>

#include "lsp/array_parts.h"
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

// The hierarchical outline as written for one version, one part per item, with where each child of the root
// starts. An item the reparse kept or moved (syntax::ItemReuse) that starts at the same line and character
// has the same entry: all its positions are counted from its start, through text that did not change. Those
// kept, and those moved past the first line after the edit when the lines are as many, are known to: their
// start is not looked for.
struct WrittenOutline final : document::Derived {
  static constexpr std::uint32_t kNoPart = UINT32_MAX;
  struct Item {
    lsp::Position start;
    std::uint32_t begin = 0;  // the offset of its start
    std::uint32_t part = kNoPart;
  };
  std::vector<Item> items;  // one per child of the root
  lsp::ArrayParts parts;
  std::size_t lines = 0;  // of the text written for
};

WrittenOutline write_outline(const syntax::Tree& tree, const Positions& positions,
                             const document::Earlier<WrittenOutline>& earlier) {
  const WrittenOutline* before = earlier.piece;
  const syntax::ItemReuse& reuse = earlier.reuse;
  WrittenOutline out;
  out.lines = positions.lines().line_count();
  const auto& children = tree.root_children();
  out.items.reserve(children.size());
  const std::size_t same_from = before ? same_positions_from(positions.lines(), before->lines, tree, reuse) : SIZE_MAX;
  ForwardPositions at(positions);
  std::optional<lsp::PartRuns> copied;
  std::uint32_t index = 0;
  if (before) {
    copied.emplace(out.parts, before->parts);
    // The items kept before the edit are as they were, and so are their parts, the first ones.
    index = std::min<std::uint32_t>(reuse.kept, static_cast<std::uint32_t>(before->items.size()));
    out.items.assign(before->items.begin(), before->items.begin() + index);
    const auto with_part = std::find_if(out.items.rbegin(), out.items.rend(), [](const WrittenOutline::Item& item) {
      return item.part != WrittenOutline::kNoPart;
    });
    if (with_part != out.items.rend()) copied->copy(0, with_part->part + 1);
  }
  for (; index < children.size(); ++index) {
    const auto old = before ? reuse.old_child(index) : std::nullopt;
    const WrittenOutline::Item* was = old && *old < before->items.size() ? &before->items[*old] : nullptr;
    if (was) {
      // Kept or moved: where it starts is known without looking at the tree.
      const std::uint32_t begin = index < reuse.kept ? was->begin : was->begin + reuse.byte_shift;
      if (index < reuse.kept || begin >= same_from) {
        WrittenOutline::Item written{.start = was->start, .begin = begin};
        if (was->part != WrittenOutline::kNoPart) written.part = static_cast<std::uint32_t>(copied->copy(was->part));
        out.items.push_back(written);
        // Moved, and so is every item after it, each past the same point: they are copied in one go.
        if (index >= reuse.new_after && *old + (children.size() - index) == before->items.size()) {
          for (std::size_t moved = *old + 1; moved < before->items.size(); ++moved) {
            const WrittenOutline::Item& after = before->items[moved];
            WrittenOutline::Item copy{.start = after.start, .begin = after.begin + reuse.byte_shift};
            if (after.part != WrittenOutline::kNoPart) copy.part = static_cast<std::uint32_t>(copied->copy(after.part));
            out.items.push_back(copy);
          }
          break;
        }
        continue;
      }
    }
    const std::uint32_t item = children[index];
    const std::uint32_t begin = tree.span(item).begin;
    WrittenOutline::Item written{.start = at.position(begin), .begin = begin};
    if (was && was->start == written.start) {
      if (was->part != WrittenOutline::kNoPart) written.part = static_cast<std::uint32_t>(copied->copy(was->part));
    } else if (const auto symbol = syntax::item_symbol(tree, item)) {
      if (copied) copied->flush();
      written.part = static_cast<std::uint32_t>(out.parts.size());
      out.parts.write(nested(*symbol, at));
    }
    out.items.push_back(written);
  }
  copied.reset();
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

asio::awaitable<lsp::Answer<lsp::Written<std::optional<lsp::DocumentSymbols>>>> Backend::document_symbol(
    lsp::DocumentSymbolParams params) {
  if (!offers(lsp::Feature::symbols)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return lsp::written(std::optional<lsp::DocumentSymbols>());
  if (options_.hierarchical_symbols) {
    const auto& outline = document->derived<WrittenOutline>([&](document::Version& version, const auto& earlier) {
      return write_outline(version.tree(), positions(version), earlier);
    });
    co_return lsp::written_symbols(outline.parts);
  }
  const Positions positions_of = positions(*document);
  ForwardPositions at(positions_of);
  std::vector<lsp::SymbolInformation> symbols;
  flatten(syntax::outline(document->tree()), params.textDocument.uri.href, at, nullptr, symbols);
  co_return lsp::written(std::optional<lsp::DocumentSymbols>(std::move(symbols)));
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
