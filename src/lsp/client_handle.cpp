/*
 * Each notification is turned into its params text and handed to the outbound connection's
 * notification queue. written() returns that connection's own completion, and close() ends the
 * sending of notifications.
 */
#include "lsp/client_handle.h"

#include "jsonrpc/connection.h"
#include "lsp/results.h"

namespace tarnu::lsp {

asio::awaitable<void> ClientHandle::send_log(MessageType type, std::string message) const {
  co_await outbound_->notify_text("window/logMessage", log_message_params(type, message));
}

asio::awaitable<void> ClientHandle::publish_diagnostics(PublishDiagnosticsParams params) const {
  co_await outbound_->notify_text("textDocument/publishDiagnostics", notification_params(params));
}

asio::awaitable<void> ClientHandle::publish_diagnostics(DocumentUri uri, std::optional<Integer> version,
                                                        Written<std::vector<Diagnostic>> diagnostics) const {
  co_await outbound_->notify_text("textDocument/publishDiagnostics", notification_params(uri, version, diagnostics));
}

// Not a coroutine: it returns the connection's awaitable as it is, so awaiting it waits on the
// outbound queue itself.
asio::awaitable<void> ClientHandle::written() const { return outbound_->written(); }

void ClientHandle::on_response(jsonrpc::Response) const {}

void ClientHandle::close() const { outbound_->close_notifications(); }

}  // namespace tarnu::lsp
