// Folding ranges and selection ranges: the regions of a document's structure, in lines or as a chain.
#include <algorithm>
#include <memory>

#include "server/backend.h"
#include "syntax/structure.h"

namespace tarnu::server {

// A delimited region ends on the line of its closing delimiter, which stays visible: a client that folds
// whole lines only gets the region up to the line before it.
asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::FoldingRange>>>> Backend::folding_range(
    lsp::FoldingRangeParams params) {
  if (!offers(lsp::Feature::folding)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<std::vector<lsp::FoldingRange>>();
  const Positions at = positions(*document);
  std::vector<lsp::FoldingRange> ranges;
  const std::string_view text = document->text();
  for (const auto& fold : syntax::folds(document->tree())) {
    // Most lists open and close on one line: they fold nothing, and need no positions.
    const auto inside = text.substr(fold.span.begin, fold.span.end - fold.span.begin);
    // A plain loop: find_first_of asks memchr of the set once a byte.
    if (std::none_of(inside.begin(), inside.end(), [](char c) { return c == '\n' || c == '\r'; })) continue;
    if (fold.kind == syntax::FoldKind::comment) {
      const auto start = at.position(fold.span.begin);
      const auto end = at.position(fold.span.end > fold.span.begin ? fold.span.end - 1 : fold.span.end);
      if (end.line > start.line) ranges.push_back({.startLine = start.line, .endLine = end.line, .kind = "comment"});
      continue;
    }
    const auto open = at.position(fold.span.begin + (fold.delimited ? 1 : 0));
    const auto close = at.position(fold.span.end);
    if (options_.line_folding_only) {
      const std::uint32_t end_line = fold.delimited && close.line > 0 ? close.line - 1 : close.line;
      if (end_line > open.line) ranges.push_back({.startLine = open.line, .endLine = end_line});
    } else if (close.line > open.line) {
      ranges.push_back({.startLine = open.line,
                        .startCharacter = open.character,
                        .endLine = close.line,
                        .endCharacter = close.character});
    }
  }
  co_return std::optional(std::move(ranges));
}

asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::SelectionRange>>>> Backend::selection_range(
    lsp::SelectionRangeParams params) {
  if (!offers(lsp::Feature::folding)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<std::vector<lsp::SelectionRange>>();
  const Positions at = positions(*document);
  std::vector<lsp::SelectionRange> ranges;
  for (const auto& position : params.positions) {
    const auto chain = syntax::selection_chain(document->tree(), at.offset(position));
    std::shared_ptr<const lsp::SelectionRange> parent;
    for (auto span = chain.rbegin(); span != chain.rend(); ++span) {
      if (std::next(span) == chain.rend()) {
        ranges.push_back({at.range(*span), parent});
      } else {
        parent = std::make_shared<const lsp::SelectionRange>(lsp::SelectionRange{at.range(*span), parent});
      }
    }
    if (chain.empty()) ranges.push_back({at.range({}), nullptr});
  }
  co_return std::optional(std::move(ranges));
}

}  // namespace tarnu::server
