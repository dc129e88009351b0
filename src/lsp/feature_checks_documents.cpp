// Parameter decoding of the methods about a document or a place in it, and of the handshake; the others are
// in feature_checks_workspace.cpp, so that the two halves compile in parallel.
#include "lsp/client_options.h"
#include "lsp/feature_structures.h"

namespace tarnu::lsp {

// `initializationOptions` and `capabilities` are read as any value and any object, and left in the tree by
// the decoder: the options are read from there, leniently.
template <> support::Expected<void> decode_params<InitializeParams>(jsonrpc::Params& params, InitializeParams& out) {
  if (auto decoded = decode(params, out); !decoded) return decoded;
  out.options = read_client_options(params.tree());
  return {};
}

// One line per structure that the method table names; a missing one fails at link time.
#define TARNU_CHECK(P) template support::Expected<void> decode_params<P>(jsonrpc::Params&, P&);

TARNU_CHECK(InitializedParams)
TARNU_CHECK(DidOpenTextDocumentParams)
TARNU_CHECK(DidChangeTextDocumentParams)
TARNU_CHECK(HoverParams)
TARNU_CHECK(CompletionParams)
TARNU_CHECK(WillSaveTextDocumentParams)
TARNU_CHECK(DidSaveTextDocumentParams)
TARNU_CHECK(DidCloseTextDocumentParams)
TARNU_CHECK(DeclarationParams)
TARNU_CHECK(DefinitionParams)
TARNU_CHECK(TypeDefinitionParams)
TARNU_CHECK(ImplementationParams)
TARNU_CHECK(ReferenceParams)
TARNU_CHECK(CallHierarchyPrepareParams)
TARNU_CHECK(CallHierarchyIncomingCallsParams)
TARNU_CHECK(CallHierarchyOutgoingCallsParams)
TARNU_CHECK(TypeHierarchyPrepareParams)
TARNU_CHECK(TypeHierarchySupertypesParams)
TARNU_CHECK(TypeHierarchySubtypesParams)
TARNU_CHECK(DocumentHighlightParams)
TARNU_CHECK(DocumentLinkParams)
TARNU_CHECK(CodeLensParams)
TARNU_CHECK(FoldingRangeParams)
TARNU_CHECK(SelectionRangeParams)
TARNU_CHECK(DocumentSymbolParams)
TARNU_CHECK(SemanticTokensParams)
TARNU_CHECK(SemanticTokensDeltaParams)
TARNU_CHECK(SemanticTokensRangeParams)
TARNU_CHECK(InlineValueParams)
TARNU_CHECK(InlayHintParams)
TARNU_CHECK(MonikerParams)
TARNU_CHECK(DocumentDiagnosticParams)
TARNU_CHECK(SignatureHelpParams)
TARNU_CHECK(DocumentColorParams)
TARNU_CHECK(ColorPresentationParams)
TARNU_CHECK(DocumentFormattingParams)
TARNU_CHECK(DocumentRangeFormattingParams)
TARNU_CHECK(DocumentOnTypeFormattingParams)
TARNU_CHECK(RenameParams)
TARNU_CHECK(PrepareRenameParams)
TARNU_CHECK(LinkedEditingRangeParams)

#undef TARNU_CHECK

}  // namespace tarnu::lsp
