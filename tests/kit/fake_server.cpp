/*
 * Each override increments the shared calls counter and returns at once with a neutral value: an
 * empty initialize result, no hover, an empty completion list, or nothing.
 */
#include "kit/fake_server.h"

namespace tarnu::kit {

asio::awaitable<lsp::InitializeResult> FakeServer::initialize(lsp::InitializeParams) {
  ++calls;
  co_return lsp::InitializeResult{};
}

asio::awaitable<void> FakeServer::initialized(lsp::InitializedParams) {
  ++calls;
  co_return;
}

asio::awaitable<void> FakeServer::shutdown() {
  ++calls;
  co_return;
}

asio::awaitable<void> FakeServer::did_open(lsp::DidOpenTextDocumentParams) {
  ++calls;
  co_return;
}

asio::awaitable<void> FakeServer::did_change(lsp::DidChangeTextDocumentParams) {
  ++calls;
  co_return;
}

asio::awaitable<std::optional<lsp::Hover>> FakeServer::hover(lsp::HoverParams) {
  ++calls;
  co_return std::nullopt;
}

asio::awaitable<lsp::CompletionResult> FakeServer::completion(lsp::CompletionParams) {
  ++calls;
  co_return lsp::CompletionItems{};
}

}  // namespace tarnu::kit
