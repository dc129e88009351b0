// A language server with neutral answers, for tests of what lies around the operations: an empty initialize
// result, no hover, no completion items, and notifications that change nothing. A test overrides the one
// operation it is about. Every call of a neutral operation is counted.
#pragma once

#include "lsp/language_server.h"

namespace tarnu::kit {

class FakeServer : public lsp::LanguageServer {
 public:
  asio::awaitable<lsp::InitializeResult> initialize(lsp::InitializeParams params) override;
  asio::awaitable<void> initialized(lsp::InitializedParams params) override;
  asio::awaitable<void> shutdown() override;
  asio::awaitable<void> did_open(lsp::DidOpenTextDocumentParams params) override;
  asio::awaitable<void> did_change(lsp::DidChangeTextDocumentParams params) override;
  asio::awaitable<std::optional<lsp::Hover>> hover(lsp::HoverParams params) override;
  asio::awaitable<lsp::CompletionResult> completion(lsp::CompletionParams params) override;

  int calls = 0;
};

}  // namespace tarnu::kit
