/*
 * Runs a client against a real Session in memory: a State owns a one-thread io_context, a
 * MemorySource that send() feeds, a MemorySink that collects the server's frames, and the Session
 * bound to a shared Outbound. The constructor spawns run_connection on that loop, but nothing
 * moves until settle() polls it, which also rethrows any fault the connection ended with. Written
 * bodies are sorted into replies and notifications by how they begin, and reply(id) searches from
 * the newest frame back. The destructor closes the input and polls once more so the connection
 * unwinds while the state it refers to still exists.
 */
#include "kit/client.h"

#include <stdexcept>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "kit/memory_stream.h"
#include "kit/wire.h"
#include "lsp/session.h"

namespace tarnu::kit {
namespace {

// Only a body that starts with jsonrpc followed directly by method counts as a notification; every
// other body, whatever its key order, is treated as a reply.
bool is_notification(std::string_view body) { return body.starts_with(R"({"jsonrpc":"2.0","method")"); }

}  // namespace

struct Client::State {
  explicit State(lsp::LanguageServer& server)
      : outbound(std::make_shared<jsonrpc::Outbound>()), session(server, lsp::ClientHandle(outbound)) {}

  asio::io_context loop{1};
  MemorySink sink;
  // No steps and end_after_steps off, so a read waits for push() or close() instead of ending at
  // once; the sink is null because no step waits for frames.
  MemorySource source{std::vector<Step>{}, nullptr, {.end_after_steps = false}};
  std::shared_ptr<jsonrpc::Outbound> outbound;
  // Members are built in declaration order, so outbound already exists when the session is
  // constructed from it.
  lsp::Session session;
  bool ended = false;
  std::exception_ptr fault;
};

Client::Client(lsp::LanguageServer& server) : state_(std::make_unique<State>(server)) {
  State& s = *state_;
  // The handler runs inside a poll, so the fault and the end it records are visible to settle()
  // and finish() as soon as that poll returns.
  asio::co_spawn(s.loop, jsonrpc::run_connection(s.source, s.sink, s.session, *s.outbound),
                 [&s](std::exception_ptr fault) {
                   s.fault = fault;
                   s.ended = true;
                 });
}

Client::~Client() {
  // Lets the connection wind down while everything it refers to still exists.
  state_->source.close();
  // An io_context that ran out of work stays stopped, and poll() would do nothing without
  // restart().
  state_->loop.restart();
  state_->loop.poll();
}

void Client::send(std::string_view body) { state_->source.push(frame(body)); }

void Client::request(std::string_view id, std::string_view method, std::string_view params) {
  // The id is pasted in as raw JSON, so a string id must be passed already quoted, while "0"
  // becomes an integer id.
  std::string body = R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"method":")" + std::string(method) + '"';
  if (!params.empty()) body += R"(,"params":)" + std::string(params);
  send(body + "}");
}

void Client::notify(std::string_view method, std::string_view params) {
  std::string body = R"({"jsonrpc":"2.0","method":")" + std::string(method) + '"';
  if (!params.empty()) body += R"(,"params":)" + std::string(params);
  send(body + "}");
}

bool Client::initialize() {
  request("0", "initialize", R"({"capabilities":{}})");
  settle();
  auto answer = reply("0");
  // An error reply to id 0 or no reply at all gives false.
  return answer && answer->starts_with(R"({"jsonrpc":"2.0","result")");
}

void Client::settle() {
  state_->loop.restart();
  state_->loop.poll();
  // exchange clears the stored fault, so it is thrown only once.
  if (state_->fault) std::rethrow_exception(std::exchange(state_->fault, nullptr));
}

bool Client::finish() {
  state_->source.close();
  settle();
  return state_->ended;
}

const std::vector<std::string>& Client::frames() const { return state_->sink.frames(); }

std::vector<std::string> Client::replies() const {
  std::vector<std::string> found;
  for (const auto& body : frames())
    if (!is_notification(body)) found.push_back(body);
  return found;
}

std::vector<std::string> Client::notifications() const {
  std::vector<std::string> found;
  for (const auto& body : frames())
    if (is_notification(body)) found.push_back(body);
  return found;
}

std::optional<std::string> Client::reply(std::string_view id) const {
  // Matching relies on the id being the last member: for id 0 the body must end with ,"id":0}.
  const std::string suffix = R"(,"id":)" + std::string(id) + "}";
  const auto& written = frames();
  for (auto body = written.rbegin(); body != written.rend(); ++body)
    if (!is_notification(*body) && body->ends_with(suffix)) return *body;
  return std::nullopt;
}

lsp::ConnectionState Client::state() const { return state_->session.state(); }
bool Client::accepts_messages() const { return state_->session.accepts_messages(); }
bool Client::ended() const { return state_->ended; }
asio::io_context& Client::loop() { return state_->loop; }

}  // namespace tarnu::kit
