// Navigation: where a name is declared, where it is used, and the same set highlighted in the document.
// Every answer comes from the one resolver of names (syntax/names.h); a name that stands for nothing gets
// no answer rather than a guess.
#include "server/backend.h"
#include "syntax/cursor.h"
#include "syntax/names.h"

namespace tarnu::server {
namespace {

// The declaration is an index into the document's names().declarations(); origin is kept so a link
// can show which word the answer starts from.
struct Resolved {
  std::uint32_t declaration;
  syntax::Span origin;  // the name under the cursor
};

// Only the resolver decides whether the offset names something: when names.at finds no
// declaration, every caller answers empty. The origin span comes from word_at separately, since
// the resolver gives the declaration and not the word's extent.
std::optional<Resolved> resolve(document::Document& document, std::size_t offset) {
  const auto& names = document.names();
  const auto declaration = names.at(offset);
  if (!declaration) return std::nullopt;
  return Resolved{*declaration, syntax::word_at(document.tree(), offset).span};
}

}  // namespace

// Definition and declaration take the same path through locate and differ only in which of the
// client's link options decides the answer's shape.
asio::awaitable<lsp::Answer<std::optional<lsp::Definition>>> Backend::definition(lsp::DefinitionParams params) {
  if (!offers(lsp::Feature::navigation)) co_return lsp::Refusal::method_not_found();
  co_return co_await locate(params.textDocument.uri, params.position, options_.definition_links);
}

asio::awaitable<lsp::Answer<std::optional<lsp::Definition>>> Backend::declaration(lsp::DeclarationParams params) {
  if (!offers(lsp::Feature::navigation)) co_return lsp::Refusal::method_not_found();
  co_return co_await locate(params.textDocument.uri, params.position, options_.declaration_links);
}

// A contract is one file, so a name is declared once: definition and declaration are the same place.
asio::awaitable<std::optional<lsp::Definition>> Backend::locate(const lsp::DocumentUri& uri, lsp::Position position,
                                                                bool links) {
  // The reader holds the map's read lock for the rest of the coroutine, which keeps the document
  // pointer below valid until the answer is built.
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(uri.href);
  // An unknown document, like a name that stands for nothing, gets an empty answer; a refusal is
  // kept for a client that was not offered navigation.
  if (!document) co_return std::nullopt;
  const Positions at = positions(*document);
  const auto resolved = resolve(*document, at.offset(position));
  if (!resolved) co_return std::nullopt;
  const auto& declaration = document->names().declarations()[resolved->declaration];
  // A link carries three ranges: the word under the cursor as origin, the whole declaration as
  // target, and its name as the part to select.
  if (links) {
    co_return lsp::Definition(std::vector<lsp::LocationLink>{{.originSelectionRange = at.range(resolved->origin),
                                                              .targetUri = uri,
                                                              .targetRange = at.range(declaration.full),
                                                              .targetSelectionRange = at.range(declaration.name)}});
  }
  // Without links the answer is only the name's range, not the whole declaration.
  co_return lsp::Definition(std::vector<lsp::Location>{{uri, at.range(declaration.name)}});
}

asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::Location>>>> Backend::references(
    lsp::ReferenceParams params) {
  // References and highlights both resolve first, so the cursor may be on the declaration or on
  // any use of the name.
  if (!offers(lsp::Feature::navigation)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<std::vector<lsp::Location>>();
  const Positions at = positions(*document);
  const auto resolved = resolve(*document, at.offset(params.position));
  if (!resolved) co_return std::optional<std::vector<lsp::Location>>();
  std::vector<lsp::Location> locations;
  ForwardPositions forward(at);
  for (const auto& occurrence : document->names().occurrences_of(resolved->declaration)) {
    // With includeDeclaration false the occurrence that declares the name is dropped and only its
    // uses are listed.
    if (occurrence.is_declaration && !params.context.includeDeclaration) continue;
    // A name lies on one line, and the occurrences come in document order: both ends step forward.
    const auto start = forward.position(occurrence.name.begin);
    locations.push_back({params.textDocument.uri, {start, forward.position(occurrence.name.end)}});
  }
  co_return std::optional(std::move(locations));
}

asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::DocumentHighlight>>>> Backend::document_highlight(
    lsp::DocumentHighlightParams params) {
  if (!offers(lsp::Feature::navigation)) co_return lsp::Refusal::method_not_found();
  auto reader = co_await documents_.read();
  document::Document* document = reader.find(params.textDocument.uri.href);
  if (!document) co_return std::optional<std::vector<lsp::DocumentHighlight>>();
  const Positions at = positions(*document);
  const auto resolved = resolve(*document, at.offset(params.position));
  if (!resolved) co_return std::optional<std::vector<lsp::DocumentHighlight>>();
  std::vector<lsp::DocumentHighlight> highlights;
  ForwardPositions forward(at);
  // Highlights keep every occurrence, the declaration included, whatever the reference context
  // would say.
  for (const auto& occurrence : document->names().occurrences_of(resolved->declaration)) {
    const auto start = forward.position(occurrence.name.begin);
    // The declaring occurrence is marked write and each use read: for a let binding, its name is
    // write and every later mention of it is read.
    highlights.push_back({{start, forward.position(occurrence.name.end)},
                          occurrence.is_declaration ? lsp::highlight_kinds::write : lsp::highlight_kinds::read});
  }
  co_return std::optional(std::move(highlights));
}

}  // namespace tarnu::server
