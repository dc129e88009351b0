/*
 * Builds the capability object the server advertises to a client. A baseline of whole-text sync,
 * hover and completion triggered by "." is returned unchanged unless the client options are
 * extended. Otherwise each language feature the client turned on adds its providers, and
 * completion widens its trigger characters. `initialize_result` wraps these capabilities with the
 * server's name and version, and `capabilities_text` writes the baseline as indented JSON.
 */
#include "server/capabilities.h"

#include <iterator>

#include <nlohmann/json.hpp>

#include "lsp/results.h"
#include "syntax/structure.h"

namespace tarnu::server {
namespace {

using lsp::Feature;

// Clients decode semantic tokens by their index in these two lists, so the order of the syntax
// tables must match the indices the token encoder emits.
lsp::SemanticTokensLegend token_legend() {
  lsp::SemanticTokensLegend legend;
  for (auto name : syntax::token_type_names) legend.tokenTypes.emplace_back(name);
  for (auto name : syntax::token_modifier_names) legend.tokenModifiers.emplace_back(name);
  return legend;
}

}  // namespace

lsp::ServerCapabilities server_capabilities(const lsp::ClientOptions& options) {
  lsp::ServerCapabilities capabilities{
      .textDocumentSync = lsp::TextDocumentSyncKind::Full,  // the document store keeps whole texts only
      .hoverProvider = true,
      .completionProvider = lsp::CompletionOptions{.resolveProvider = false, .triggerCharacters = {{"."}}},
  };
  // With plain options, positionEncoding stays unset, so clients assume UTF-16 columns.
  if (!options.extended()) return capabilities;
  capabilities.positionEncoding = options.encoding == lsp::PositionEncoding::utf8 ? "utf-8" : "utf-16";
  if (options.has(Feature::symbols)) {
    capabilities.documentSymbolProvider = true;
    capabilities.workspaceSymbolProvider = true;
  }
  if (options.has(Feature::folding)) {
    capabilities.foldingRangeProvider = true;
    capabilities.selectionRangeProvider = true;
  }
  if (options.has(Feature::semanticTokens)) {
    capabilities.semanticTokensProvider =
        lsp::SemanticTokensOptions{.legend = token_legend(), .range = true, .full = true};
  }
  if (options.has(Feature::navigation)) {
    capabilities.definitionProvider = true;
    capabilities.declarationProvider = true;
    capabilities.referencesProvider = true;
    capabilities.documentHighlightProvider = true;
  }
  // Dereferencing is valid because completionProvider is always set when `capabilities` is
  // constructed.
  if (options.has(Feature::completion)) {
    // Besides ".", the second ":" of `jet::`, `witness::` and `param::` asks for their members.
    capabilities.completionProvider->triggerCharacters = {".", ":"};
  }
  if (options.has(Feature::signatureHelp)) {
    capabilities.signatureHelpProvider =
        lsp::SignatureHelpOptions{.triggerCharacters = {{"(", ","}}, .retriggerCharacters = {{","}}};
  }
  if (options.has(Feature::diagnostics)) {
    capabilities.codeActionProvider = lsp::CodeActionOptions{.codeActionKinds = {{"quickfix"}}};
    // Pull diagnostics are advertised only on request; in that mode `publish_diagnostics` and
    // `clear_diagnostics` push nothing.
    if (options.pull_diagnostics) capabilities.diagnosticProvider = lsp::DiagnosticOptions{};
  }
  if (options.has(Feature::inlayHints)) capabilities.inlayHintProvider = true;
  if (options.has(Feature::rename)) capabilities.renameProvider = lsp::RenameOptions{.prepareProvider = true};
  return capabilities;
}

lsp::InitializeResult initialize_result(const lsp::ClientOptions& options) {
  return {.capabilities = server_capabilities(options),
          .serverInfo = lsp::ServerInfo{.name = "Tarnu Language Server", .version = "0.1.0"}};
}

// The defaulted options mean no feature is on, so this prints only the baseline.
std::string capabilities_text() { return lsp::to_ordered_json(server_capabilities()).dump(2); }

}  // namespace tarnu::server
