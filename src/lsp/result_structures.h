// How the results of the language features and the capabilities are laid out, for the encoder in
// lsp/encode.h: member names in the protocol's declaration order.
#pragma once

#include "lsp/feature_results.h"
#include "lsp/feature_structures.h"

namespace tarnu::lsp {

// Each specialization pairs a protocol member name with a pointer to the data member that holds
// its value. The string is what gets written, so it must match the protocol's spelling exactly.
template <> struct Structure<CompletionOptions> {
  static constexpr auto members = Members{
      member("resolveProvider", &CompletionOptions::resolveProvider),
      member("triggerCharacters", &CompletionOptions::triggerCharacters),
  };
};

// Two separate character lists: one for the characters that open signature help and one for those
// that re-trigger it.
template <> struct Structure<SignatureHelpOptions> {
  static constexpr auto members = Members{
      member("triggerCharacters", &SignatureHelpOptions::triggerCharacters),
      member("retriggerCharacters", &SignatureHelpOptions::retriggerCharacters),
  };
};

// Has a single member, so the encoder has only the kinds list to write.
template <> struct Structure<CodeActionOptions> {
  static constexpr auto members = Members{member("codeActionKinds", &CodeActionOptions::codeActionKinds)};
};

// prepareProvider refers to textDocument/prepareRename, which the method table routes to
// prepare_rename.
template <> struct Structure<RenameOptions> {
  static constexpr auto members = Members{member("prepareProvider", &RenameOptions::prepareProvider)};
};

// Entries in SemanticTokens data refer to the token types and modifiers by their index in these
// two lists, so the lists' order is part of what the client decodes.
template <> struct Structure<SemanticTokensLegend> {
  static constexpr auto members = Members{
      member("tokenTypes", &SemanticTokensLegend::tokenTypes),
      member("tokenModifiers", &SemanticTokensLegend::tokenModifiers),
  };
};

// range and full correspond to textDocument/semanticTokens/range and
// textDocument/semanticTokens/full. The table binds those requests to semantic_tokens_range and
// semantic_tokens_full.
template <> struct Structure<SemanticTokensOptions> {
  static constexpr auto members = Members{
      member("legend", &SemanticTokensOptions::legend),
      member("range", &SemanticTokensOptions::range),
      member("full", &SemanticTokensOptions::full),
  };
};

// Three members that describe the pull-diagnostic capability answered by the diagnostic operation.
template <> struct Structure<DiagnosticOptions> {
  static constexpr auto members = Members{
      member("identifier", &DiagnosticOptions::identifier),
      member("interFileDependencies", &DiagnosticOptions::interFileDependencies),
      member("workspaceDiagnostics", &DiagnosticOptions::workspaceDiagnostics),
  };
};

// Eighteen members, one per advertised capability. A provider advertised without overriding its
// operation leads the client to send requests that the default bodies answer with MethodNotFound.
template <> struct Structure<ServerCapabilities> {
  static constexpr auto members = Members{
      member("positionEncoding", &ServerCapabilities::positionEncoding),
      member("textDocumentSync", &ServerCapabilities::textDocumentSync),
      member("selectionRangeProvider", &ServerCapabilities::selectionRangeProvider),
      member("hoverProvider", &ServerCapabilities::hoverProvider),
      member("completionProvider", &ServerCapabilities::completionProvider),
      member("signatureHelpProvider", &ServerCapabilities::signatureHelpProvider),
      member("definitionProvider", &ServerCapabilities::definitionProvider),
      member("referencesProvider", &ServerCapabilities::referencesProvider),
      member("documentHighlightProvider", &ServerCapabilities::documentHighlightProvider),
      member("documentSymbolProvider", &ServerCapabilities::documentSymbolProvider),
      member("workspaceSymbolProvider", &ServerCapabilities::workspaceSymbolProvider),
      member("codeActionProvider", &ServerCapabilities::codeActionProvider),
      member("renameProvider", &ServerCapabilities::renameProvider),
      member("foldingRangeProvider", &ServerCapabilities::foldingRangeProvider),
      member("declarationProvider", &ServerCapabilities::declarationProvider),
      member("semanticTokensProvider", &ServerCapabilities::semanticTokensProvider),
      member("inlayHintProvider", &ServerCapabilities::inlayHintProvider),
      member("diagnosticProvider", &ServerCapabilities::diagnosticProvider),
  };
};

// children refers back to DocumentSymbol, so the encoder reaches nested symbols through this same
// description.
template <> struct Structure<DocumentSymbol> {
  static constexpr auto members = Members{
      member("name", &DocumentSymbol::name),
      member("detail", &DocumentSymbol::detail),
      member("kind", &DocumentSymbol::kind),
      member("range", &DocumentSymbol::range),
      member("selectionRange", &DocumentSymbol::selectionRange),
      member("children", &DocumentSymbol::children),
  };
};

// The element type of workspace_symbol's result list.
template <> struct Structure<SymbolInformation> {
  static constexpr auto members = Members{
      member("name", &SymbolInformation::name),
      member("kind", &SymbolInformation::kind),
      member("location", &SymbolInformation::location),
      member("containerName", &SymbolInformation::containerName),
  };
};

// Five members, with each line and character bound given as its own number rather than as a Range.
template <> struct Structure<FoldingRange> {
  static constexpr auto members = Members{
      member("startLine", &FoldingRange::startLine), member("startCharacter", &FoldingRange::startCharacter),
      member("endLine", &FoldingRange::endLine),     member("endCharacter", &FoldingRange::endCharacter),
      member("kind", &FoldingRange::kind),
  };
};

// parent points to the enclosing selection range, so a chain of ranges is encoded by following
// that one member.
template <> struct Structure<SelectionRange> {
  static constexpr auto members = Members{
      member("range", &SelectionRange::range),
      member("parent", &SelectionRange::parent),
  };
};

// The encoded token stream sits in data, and its entries are read against the legend the server
// advertised.
template <> struct Structure<SemanticTokens> {
  static constexpr auto members = Members{
      member("resultId", &SemanticTokens::resultId),
      member("data", &SemanticTokens::data),
  };
};

// Four members, where targetUri names the document that both target ranges lie in.
template <> struct Structure<LocationLink> {
  static constexpr auto members = Members{
      member("originSelectionRange", &LocationLink::originSelectionRange),
      member("targetUri", &LocationLink::targetUri),
      member("targetRange", &LocationLink::targetRange),
      member("targetSelectionRange", &LocationLink::targetSelectionRange),
  };
};

// One range in a document together with its highlight kind.
template <> struct Structure<DocumentHighlight> {
  static constexpr auto members = Members{
      member("range", &DocumentHighlight::range),
      member("kind", &DocumentHighlight::kind),
  };
};

// The range that a rename would replace, plus the placeholder text shown to the user.
template <> struct Structure<PrepareRenameResult> {
  static constexpr auto members = Members{
      member("range", &PrepareRenameResult::range),
      member("placeholder", &PrepareRenameResult::placeholder),
  };
};

// Eight members describing one completion item, including the textEdit that inserts it.
template <> struct Structure<ContextCompletionItem> {
  static constexpr auto members = Members{
      member("label", &ContextCompletionItem::label),
      member("kind", &ContextCompletionItem::kind),
      member("detail", &ContextCompletionItem::detail),
      member("documentation", &ContextCompletionItem::documentation),
      member("sortText", &ContextCompletionItem::sortText),
      member("filterText", &ContextCompletionItem::filterText),
      member("insertTextFormat", &ContextCompletionItem::insertTextFormat),
      member("textEdit", &ContextCompletionItem::textEdit),
  };
};

// The only description here for a notification's parameters rather than a result: the document,
// its version and its diagnostics.
template <> struct Structure<PublishDiagnosticsParams> {
  static constexpr auto members = Members{
      member("uri", &PublishDiagnosticsParams::uri),
      member("version", &PublishDiagnosticsParams::version),
      member("diagnostics", &PublishDiagnosticsParams::diagnostics),
  };
};

// The result of the diagnostic operation, whose default body refuses it with MethodNotFound.
template <> struct Structure<DocumentDiagnosticReport> {
  static constexpr auto members = Members{
      member("kind", &DocumentDiagnosticReport::kind),
      member("resultId", &DocumentDiagnosticReport::resultId),
      member("items", &DocumentDiagnosticReport::items),
  };
};

}  // namespace tarnu::lsp
