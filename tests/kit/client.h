// An editor's side of a connection to a LanguageServer, run in memory through the real session and
// transport: it sends requests and notifications, lets the loop run, and finds the replies and notifications
// the server wrote. Nothing runs between two calls: settle() runs what can run without the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asio {
class io_context;
}

namespace tarnu::lsp {
class LanguageServer;
enum class ConnectionState : std::uint8_t;
}  // namespace tarnu::lsp

namespace tarnu::kit {

class Client {
 public:
  explicit Client(lsp::LanguageServer& server);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Queues a message body, framed, as the next input.
  void send(std::string_view body);
  // A request or notification; `params` is JSON text, left out when empty.
  void request(std::string_view id, std::string_view method, std::string_view params = {});
  void notify(std::string_view method, std::string_view params = {});
  // initialize with empty capabilities, settled; true when it was answered with a result.
  bool initialize();

  // Runs everything that can run now.
  void settle();
  // Ends the input and runs until the connection ends; false when it did not end.
  bool finish();

  // What the server wrote, in order: every frame, the replies, the notifications.
  const std::vector<std::string>& frames() const;
  std::vector<std::string> replies() const;
  std::vector<std::string> notifications() const;
  // The latest reply to a request with this id (JSON text), once written.
  std::optional<std::string> reply(std::string_view id) const;

  lsp::ConnectionState state() const;
  bool accepts_messages() const;
  bool ended() const;
  asio::io_context& loop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarnu::kit
