// What happens to each message of one connection: the lifecycle rules, the method table, the pending
// requests and their cancellation. The transport hands it decoded messages; it hands back work items.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include <asio/cancellation_signal.hpp>

#include "jsonrpc/connection.h"
#include "lsp/client_handle.h"
#include "lsp/language_server.h"
#include "lsp/methods.h"

namespace tarnu::lsp {

enum class ConnectionState : std::uint8_t { Uninitialized, Initialized, ShutDown, Exited };

class Session final : public jsonrpc::MessageHandler {
 public:
  Session(LanguageServer& server, ClientHandle client) : server_(server), client_(std::move(client)) {}

  bool accepts_messages() const override { return state_ != ConnectionState::Exited; }
  void on_response(jsonrpc::Response response) override { client_.on_response(std::move(response)); }
  jsonrpc::WorkItem dispatch(jsonrpc::Call call) override;

  ConnectionState state() const { return state_; }

 private:
  // A request between its dispatch and its reply, owned by its work item; listed in `pending_` until the
  // reply is made or the work item goes.
  struct Pending {
    Pending(Session& session, jsonrpc::Id id) : session(session), id(std::move(id)) {}
    ~Pending() { session.forget(*this); }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    Session& session;
    jsonrpc::Id id;
    asio::cancellation_signal signal;
    bool cancelled = false;
  };
  using PendingPtr = std::unique_ptr<Pending>;

  jsonrpc::WorkItem dispatch_known(const Method& method, jsonrpc::Call& call);
  std::optional<jsonrpc::Error> lifecycle_refusal(const Method& method);
  void exit();
  void cancel(const jsonrpc::Id& id);
  void forget(const Pending& pending);

  jsonrpc::WorkItem reply(std::optional<jsonrpc::Id> id, PendingPtr pending, asio::awaitable<Outcome> work,
                          bool records_initialize);
  asio::awaitable<std::optional<jsonrpc::Reply>> respond(jsonrpc::Id id, PendingPtr pending,
                                                         asio::awaitable<Outcome> work, bool records_initialize);
  asio::awaitable<std::optional<jsonrpc::Reply>> perform(asio::awaitable<Outcome> work, bool records_initialize);

  LanguageServer& server_;
  ClientHandle client_;
  // Both touched only on the connection's thread: by dispatch in the reader, and by work items as they reply.
  ConnectionState state_ = ConnectionState::Uninitialized;
  std::unordered_map<jsonrpc::Id, Pending*, jsonrpc::IdHash> pending_;
};

}  // namespace tarnu::lsp
