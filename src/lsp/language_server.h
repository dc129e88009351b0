// The operations a language server implements. They see decoded parameters and return plain results;
// the connection decides when they run and turns their results into replies.
//
// The handshake, the documents, hover and completion are what every server has. Every other request has a
// default body that answers MethodNotFound, as the protocol asks of a method a server does not offer, and
// every other notification does nothing: a server overrides what it implements, and a request of a feature
// the client did not turn on is answered as if the method did not exist.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "lsp/feature_results.h"
#include "lsp/types.h"

namespace tarnu::lsp {

// Why a request gets an error reply rather than a result: the protocol's error code and its message.
struct Refusal {
  int code;
  std::string message;

  static Refusal method_not_found() { return {-32601, "Method not found"}; }
  static Refusal invalid_params(std::string message) { return {-32602, std::move(message)}; }
};

template <class T> using Answer = std::variant<T, Refusal>;

class LanguageServer {
 public:
  virtual ~LanguageServer() = default;

  virtual asio::awaitable<InitializeResult> initialize(InitializeParams params) = 0;
  virtual asio::awaitable<void> initialized(InitializedParams params) = 0;
  virtual asio::awaitable<void> shutdown() = 0;
  virtual asio::awaitable<void> did_open(DidOpenTextDocumentParams params) = 0;
  virtual asio::awaitable<void> did_change(DidChangeTextDocumentParams params) = 0;
  virtual asio::awaitable<std::optional<Hover>> hover(HoverParams params) = 0;
  virtual asio::awaitable<CompletionResult> completion(CompletionParams params) = 0;

  virtual asio::awaitable<void> did_close(DidCloseTextDocumentParams params);

  virtual asio::awaitable<Answer<Written<std::optional<DocumentSymbols>>>> document_symbol(DocumentSymbolParams params);
  virtual asio::awaitable<Answer<std::vector<SymbolInformation>>> workspace_symbol(WorkspaceSymbolParams params);
  virtual asio::awaitable<Answer<Written<std::optional<std::vector<FoldingRange>>>>> folding_range(
      FoldingRangeParams params);
  virtual asio::awaitable<Answer<std::optional<std::vector<SelectionRange>>>> selection_range(
      SelectionRangeParams params);
  virtual asio::awaitable<Answer<Written<std::optional<SemanticTokens>>>> semantic_tokens_full(
      SemanticTokensParams params);
  virtual asio::awaitable<Answer<std::optional<SemanticTokens>>> semantic_tokens_range(
      SemanticTokensRangeParams params);
  virtual asio::awaitable<Answer<std::optional<Definition>>> definition(DefinitionParams params);
  virtual asio::awaitable<Answer<std::optional<Definition>>> declaration(DeclarationParams params);
  virtual asio::awaitable<Answer<std::optional<std::vector<Location>>>> references(ReferenceParams params);
  virtual asio::awaitable<Answer<std::optional<std::vector<DocumentHighlight>>>> document_highlight(
      DocumentHighlightParams params);
  virtual asio::awaitable<Answer<std::optional<PrepareRenameResult>>> prepare_rename(PrepareRenameParams params);
  virtual asio::awaitable<Answer<std::optional<WorkspaceEdit>>> rename(RenameParams params);
  virtual asio::awaitable<Answer<std::optional<SignatureHelp>>> signature_help(SignatureHelpParams params);
  virtual asio::awaitable<Answer<std::optional<std::vector<InlayHint>>>> inlay_hint(InlayHintParams params);
  virtual asio::awaitable<Answer<std::optional<std::vector<CodeAction>>>> code_action(CodeActionParams params);
  virtual asio::awaitable<Answer<DocumentDiagnosticReport>> diagnostic(DocumentDiagnosticParams params);
};

}  // namespace tarnu::lsp
