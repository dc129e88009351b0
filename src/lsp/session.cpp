#include "lsp/session.h"

#include <exception>

namespace tarnu::lsp {
namespace {

using jsonrpc::Error;
using jsonrpc::json;
namespace codes = jsonrpc::codes;

Error error(int code, std::string message) { return {code, std::move(message), std::nullopt}; }

asio::awaitable<Outcome> ready(Outcome outcome) { co_return outcome; }

asio::awaitable<std::optional<jsonrpc::Reply>> nothing() { co_return std::nullopt; }

jsonrpc::WorkItem no_reply() { return {nothing(), nullptr}; }

// Clients say "no parameters" in several ways: no member at all, null, or an empty object or array.
bool says_no_params(const std::optional<jsonrpc::Params>& params) {
  return !params || params->is_null() || params->is_empty_container();
}

}  // namespace

jsonrpc::WorkItem Session::dispatch(jsonrpc::Call call) {
  const Method* method = find_method(call.method);
  if (!method) {
    // Names under "$/" are optional to implement, so their requests go unanswered.
    if (!call.id || call.method.starts_with("$/")) return no_reply();
    return reply(std::move(call.id), nullptr,
                 ready(Error{codes::method_not_found, "Method not found", json(std::move(call.method))}), false);
  }
  return dispatch_known(*method, call);
}

jsonrpc::WorkItem Session::dispatch_known(const Method& method, jsonrpc::Call& call) {
  const bool is_request = call.id.has_value();
  const bool is_initialize = method.name == "initialize";
  const bool is_cancel = method.name == "$/cancelRequest";

  if (method.name == "exit") {
    exit();
    return no_reply();
  }
  if (auto refusal = lifecycle_refusal(method)) {
    if (!is_request) return no_reply();
    return reply(std::move(call.id), nullptr, ready(std::move(*refusal)), false);
  }

  PendingPtr pending;
  if (is_request && !is_cancel) {
    if (pending_.contains(*call.id))  // the earlier request with this id goes on undisturbed
      return reply(std::move(call.id), nullptr, ready(error(codes::invalid_request, "Invalid request")), false);
    pending = std::make_unique<Pending>(*this, *call.id);
    pending_.emplace(*call.id, pending.get());
  }

  // Kind check: a notification sent as a request is refused, a request sent as a notification dropped.
  if (method.kind == MethodKind::notification && is_request)
    return reply(std::move(call.id), std::move(pending), ready(error(codes::invalid_request, "Invalid request")),
                 is_initialize);
  if (method.kind == MethodKind::request && !is_request)
    return reply(std::nullopt, nullptr, ready(json()), is_initialize);

  std::optional<std::string> invalid;
  if (method.params == ParamsRule::none && !says_no_params(call.params)) {
    invalid = "Unexpected params: " + call.params->compact_text();
  } else if (method.params == ParamsRule::required && !call.params) {
    invalid = "Missing params field";
  }
  if (!invalid && is_cancel) {
    auto decoded = decode_cancel_params(call.params);
    if (decoded) {
      cancel(decoded.value());
      return no_reply();
    }
    invalid = std::move(decoded).failure().why;
  }
  if (!invalid) {
    auto bound = method.bind(server_, call.params);
    if (bound) return reply(std::move(call.id), std::move(pending), std::move(bound.value()), is_initialize);
    invalid = std::move(bound).failure().why;
  }
  if (!is_request) return no_reply();
  return reply(std::move(call.id), std::move(pending), ready(error(codes::invalid_params, std::move(*invalid))),
               is_initialize);
}

std::optional<jsonrpc::Error> Session::lifecycle_refusal(const Method& method) {
  const ConnectionState state = state_;
  auto refuse_by_state = [state]() -> std::optional<Error> {
    if (state == ConnectionState::Uninitialized) return error(codes::server_not_initialized, "Server not initialized");
    return error(codes::invalid_request, "Invalid request");
  };
  if (method.name == "$/cancelRequest") return std::nullopt;
  if (method.name == "initialize") {
    if (state == ConnectionState::Uninitialized) return std::nullopt;
    return error(codes::invalid_request, "Invalid request");
  }
  if (state != ConnectionState::Initialized) return refuse_by_state();
  if (method.name == "shutdown") state_ = ConnectionState::ShutDown;  // before its parameters are looked at
  return std::nullopt;
}

void Session::exit() {
  state_ = ConnectionState::Exited;
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, request] : pending) {
    request->cancelled = true;
    request->signal.emit(asio::cancellation_type::terminal);
  }
  client_.close();
}

void Session::cancel(const jsonrpc::Id& id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  Pending* request = it->second;
  pending_.erase(it);
  request->cancelled = true;
  request->signal.emit(asio::cancellation_type::terminal);
}

void Session::forget(const Pending& pending) {
  auto it = pending_.find(pending.id);
  if (it != pending_.end() && it->second == &pending) pending_.erase(it);
}

jsonrpc::WorkItem Session::reply(std::optional<jsonrpc::Id> id, PendingPtr pending, asio::awaitable<Outcome> work,
                                 bool records_initialize) {
  if (!id) return {perform(std::move(work), records_initialize), nullptr};
  asio::cancellation_signal* cancel = pending ? &pending->signal : nullptr;
  return {respond(std::move(*id), std::move(pending), std::move(work), records_initialize), cancel};
}

// Runs the work of a message without an id: a notification, or a request sent as one. Nobody can be
// told of a failure, so there is nothing to do with one. An initialize that gets no reply did not succeed.
asio::awaitable<std::optional<jsonrpc::Reply>> Session::perform(asio::awaitable<Outcome> work,
                                                                bool records_initialize) {
  try {
    co_await std::move(work);
  } catch (...) {
  }
  if (records_initialize && state_ != ConnectionState::Exited) state_ = ConnectionState::Uninitialized;
  co_return std::nullopt;
}

// Produces exactly one reply for a request, whatever happens to its work: a failure of any kind is an
// InternalError, and a request cancelled meanwhile is answered as cancelled.
asio::awaitable<std::optional<jsonrpc::Reply>> Session::respond(jsonrpc::Id id, PendingPtr pending,
                                                                asio::awaitable<Outcome> work,
                                                                bool records_initialize) {
  auto cancelled = [&pending] { return pending && pending->cancelled; };
  std::optional<Outcome> outcome;
  if (!cancelled()) {  // a request cancelled before it started does not start
    try {
      outcome = co_await std::move(work);
    } catch (const std::exception& failure) {
      outcome = error(codes::internal_error, failure.what());
    } catch (...) {
      outcome = error(codes::internal_error, "Internal error");
    }
  }
  if (cancelled()) outcome = error(codes::request_cancelled, "Canceled");
  pending.reset();
  if (records_initialize && state_ != ConnectionState::Exited) {
    state_ = !std::holds_alternative<Error>(*outcome) ? ConnectionState::Initialized : ConnectionState::Uninitialized;
  }
  co_return jsonrpc::Reply{std::move(id), std::move(*outcome)};
}

}  // namespace tarnu::lsp
