// Full-text document synchronisation: every open and change stores the whole text and is logged.
#include "server/backend.h"

namespace tarnu::server {

asio::awaitable<void> Backend::did_open(lsp::DidOpenTextDocumentParams params) {
  auto& document = params.textDocument;
  std::string uri = document.uri.href;
  std::uint64_t serial;
  {
    auto writer = co_await documents_.write();
    serial = writer.store(std::move(document.uri.href), std::move(document.text), document.version).serial();
    // The write lock is held until the editor's log message has been queued.
    co_await client_.send_log(lsp::MessageType::Info, "File opened: " + uri);
  }
  co_await publish_diagnostics(std::move(uri), serial);
}

asio::awaitable<void> Backend::did_change(lsp::DidChangeTextDocumentParams params) {
  std::string uri = params.textDocument.uri.href;
  std::optional<std::uint64_t> serial;
  if (!params.contentChanges.empty()) {
    // Each change replaces the whole text, in order, so the last one is the document now.
    auto writer = co_await documents_.write();
    serial = writer.store(uri, std::move(params.contentChanges.back().text), params.textDocument.version).serial();
  }
  co_await client_.send_log(lsp::MessageType::Info, "File changed: " + uri);
  if (serial) co_await publish_diagnostics(std::move(uri), *serial);
}

// Without the language features a closed document stays stored, as it always did; with them, the editor
// owns the text again and the server forgets it.
asio::awaitable<void> Backend::did_close(lsp::DidCloseTextDocumentParams params) {
  if (!options_.extended()) co_return;
  {
    auto writer = co_await documents_.write();
    writer.forget(params.textDocument.uri.href);
  }
  co_await clear_diagnostics(std::move(params.textDocument.uri.href));
}

}  // namespace tarnu::server
