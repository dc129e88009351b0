// The handlers of one connection: the handshake, the open documents, hover and completion, and the
// language features a client turns on at `initialize`.
#pragma once

#include <optional>
#include <string>

#include "document/document_map.h"
#include "hover/hover.h"
#include "lsp/client_handle.h"
#include "lsp/client_options.h"
#include "lsp/language_server.h"
#include "server/positions.h"
#include "syntax/checks.h"
#include "syntax/cursor.h"

namespace tarnu::server {

// Every handler is a coroutine on the connection; options_, filled by initialize, decides through
// offers() which language features answer.
class Backend final : public lsp::LanguageServer {
 public:
  // options_ keeps its default value and documents_ starts empty until the handshake and the first
  // didOpen.
  explicit Backend(lsp::ClientHandle client) : client_(std::move(client)) {}

  // Params are taken by value in every coroutine here, so they stay alive across suspensions; a
  // reference could outlive the caller's object.
  asio::awaitable<lsp::InitializeResult> initialize(lsp::InitializeParams params) override;
  asio::awaitable<void> initialized(lsp::InitializedParams params) override;
  asio::awaitable<void> shutdown() override;
  asio::awaitable<void> did_open(lsp::DidOpenTextDocumentParams params) override;
  asio::awaitable<void> did_change(lsp::DidChangeTextDocumentParams params) override;
  asio::awaitable<void> did_close(lsp::DidCloseTextDocumentParams params) override;
  // An empty optional becomes a null result, as result_text in lsp/results.cpp writes it.
  asio::awaitable<std::optional<lsp::Hover>> hover(lsp::HoverParams params) override;
  asio::awaitable<lsp::CompletionResult> completion(lsp::CompletionParams params) override;

  // symbols.cpp
  asio::awaitable<lsp::Answer<lsp::Written<std::optional<lsp::DocumentSymbols>>>> document_symbol(
      lsp::DocumentSymbolParams params) override;
  asio::awaitable<lsp::Answer<std::vector<lsp::SymbolInformation>>> workspace_symbol(
      lsp::WorkspaceSymbolParams params) override;
  // folding.cpp
  asio::awaitable<lsp::Answer<lsp::Written<std::optional<std::vector<lsp::FoldingRange>>>>> folding_range(
      lsp::FoldingRangeParams params) override;
  // Returns a plain value, unlike folding_range above, which returns Written text.
  asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::SelectionRange>>>> selection_range(
      lsp::SelectionRangeParams params) override;
  // semantic_tokens.cpp
  asio::awaitable<lsp::Answer<lsp::Written<std::optional<lsp::SemanticTokens>>>> semantic_tokens_full(
      lsp::SemanticTokensParams params) override;
  asio::awaitable<lsp::Answer<std::optional<lsp::SemanticTokens>>> semantic_tokens_range(
      lsp::SemanticTokensRangeParams params) override;

  // navigation.cpp
  asio::awaitable<lsp::Answer<std::optional<lsp::Definition>>> definition(lsp::DefinitionParams params) override;
  // Returns the same optional Definition type as definition.
  asio::awaitable<lsp::Answer<std::optional<lsp::Definition>>> declaration(lsp::DeclarationParams params) override;
  asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::Location>>>> references(
      lsp::ReferenceParams params) override;
  asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::DocumentHighlight>>>> document_highlight(
      lsp::DocumentHighlightParams params) override;
  // rename.cpp
  asio::awaitable<lsp::Answer<std::optional<lsp::PrepareRenameResult>>> prepare_rename(
      lsp::PrepareRenameParams params) override;
  asio::awaitable<lsp::Answer<std::optional<lsp::WorkspaceEdit>>> rename(lsp::RenameParams params) override;

  // signature_help.cpp
  asio::awaitable<lsp::Answer<std::optional<lsp::SignatureHelp>>> signature_help(
      lsp::SignatureHelpParams params) override;

  // diagnostics.cpp
  asio::awaitable<lsp::Answer<lsp::DocumentDiagnosticReport>> diagnostic(lsp::DocumentDiagnosticParams params) override;
  // code_actions.cpp
  asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::CodeAction>>>> code_action(
      lsp::CodeActionParams params) override;
  // inlay_hints.cpp
  asio::awaitable<lsp::Answer<std::optional<std::vector<lsp::InlayHint>>>> inlay_hint(
      lsp::InlayHintParams params) override;

  // The Markdown page for the word at `position` of a stored document, computed under the read lock.
  asio::awaitable<std::optional<hover::Page>> get_hover_information(const lsp::DocumentUri& uri,
                                                                    lsp::Position position);

 private:
  // The document's findings that the client did not ask to leave out.
  std::vector<const syntax::Finding*> findings(document::Version& version) const;
  std::vector<lsp::Diagnostic> diagnose(document::Version& version, const lsp::DocumentUri& uri) const;
  // The uri is a string taken by value, so the coroutine owns it while it is suspended.
  asio::awaitable<void> publish_diagnostics(std::string uri, std::uint64_t serial);
  asio::awaitable<void> clear_diagnostics(std::string uri);
  std::optional<hover::Page> scoped_page(document::Document& document, const syntax::Word& word, std::size_t offset);
  // Returns the same optional Definition type as definition and declaration.
  asio::awaitable<std::optional<lsp::Definition>> locate(const lsp::DocumentUri& uri, lsp::Position position,
                                                         bool links);
  // Before initialize has run, options_ is still default-constructed, so this reports what the
  // default ClientOptions hold.
  bool offers(lsp::Feature feature) const { return options_.has(feature); }
  // Works on the document's current version, through the overload below.
  Positions positions(document::Document& document) const { return positions(document.current()); }
  // Combines the version's line table with the position encoding kept in options_, so positions
  // follow the encoding set at initialize.
  Positions positions(document::Version& version) const { return {version.lines(), options_.encoding}; }

  lsp::ClientHandle client_;
  // Written only by initialize; every later handler reads it.
  lsp::ClientOptions options_;  // set once, by initialize
  // Holds the open documents, filled by did_open and emptied by did_close.
  document::DocumentMap documents_;
};

}  // namespace tarnu::server
