/*
 * Gives the LanguageServer's optional operations their default bodies. Closing a document does
 * nothing, and each of the sixteen optional requests answers with a Refusal carrying code -32601.
 * A derived server overrides only the operations it implements, and the rest fall through to these
 * bodies.
 */
#include "lsp/language_server.h"

namespace tarnu::lsp {

// Finishes at once without touching any state. The method table still binds textDocument/didClose
// here, so a close notification is decoded, accepted and answered with a null outcome.
asio::awaitable<void> LanguageServer::did_close(DidCloseTextDocumentParams) { co_return; }

// Each expansion defines one default as a coroutine whose only step returns the method-not-found
// Refusal. That Refusal converts into the second alternative of Answer<Result>, and the parameter
// is left unnamed because it is never read.
#define TARNU_NOT_OFFERED(Result, name, Params) \
  asio::awaitable<Answer<Result>> LanguageServer::name(Params) { co_return Refusal::method_not_found(); }

// Each use must repeat the header's declaration exactly: its result type, its name and its
// parameter type. Otherwise it would define a member that was never declared, and the build would
// fail.
TARNU_NOT_OFFERED(Written<std::optional<DocumentSymbols>>, document_symbol, DocumentSymbolParams)
TARNU_NOT_OFFERED(std::vector<SymbolInformation>, workspace_symbol, WorkspaceSymbolParams)
TARNU_NOT_OFFERED(Written<std::optional<std::vector<FoldingRange>>>, folding_range, FoldingRangeParams)
TARNU_NOT_OFFERED(std::optional<std::vector<SelectionRange>>, selection_range, SelectionRangeParams)
TARNU_NOT_OFFERED(Written<std::optional<SemanticTokens>>, semantic_tokens_full, SemanticTokensParams)
TARNU_NOT_OFFERED(std::optional<SemanticTokens>, semantic_tokens_range, SemanticTokensRangeParams)
TARNU_NOT_OFFERED(std::optional<Definition>, definition, DefinitionParams)
TARNU_NOT_OFFERED(std::optional<Definition>, declaration, DeclarationParams)
TARNU_NOT_OFFERED(std::optional<std::vector<Location>>, references, ReferenceParams)
TARNU_NOT_OFFERED(std::optional<std::vector<DocumentHighlight>>, document_highlight, DocumentHighlightParams)
TARNU_NOT_OFFERED(std::optional<PrepareRenameResult>, prepare_rename, PrepareRenameParams)
TARNU_NOT_OFFERED(std::optional<WorkspaceEdit>, rename, RenameParams)
TARNU_NOT_OFFERED(std::optional<SignatureHelp>, signature_help, SignatureHelpParams)
TARNU_NOT_OFFERED(std::optional<std::vector<InlayHint>>, inlay_hint, InlayHintParams)
TARNU_NOT_OFFERED(std::optional<std::vector<CodeAction>>, code_action, CodeActionParams)
TARNU_NOT_OFFERED(DocumentDiagnosticReport, diagnostic, DocumentDiagnosticParams)

#undef TARNU_NOT_OFFERED

}  // namespace tarnu::lsp
