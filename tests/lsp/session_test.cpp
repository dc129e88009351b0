// Cancellation through the session, over the in-memory transport: a request waiting for a lock, requests
// pending at exit, and an initialize that fails.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "kit/client.h"
#include "kit/fake_server.h"
#include "lsp/session.h"
#include "support/rw_lock.h"

namespace tarnu::lsp {
namespace {

// Hover waits for a lock that the test holds; everything else is neutral.
class LockedServer final : public kit::FakeServer {
 public:
  support::RwLock lock;
  int hovers_finished = 0;

  asio::awaitable<std::optional<Hover>> hover(HoverParams) override {
    auto guard = co_await lock.read();
    ++hovers_finished;
    co_return std::nullopt;
  }
};

constexpr const char* hover_params = R"({"textDocument":{"uri":"file:///a"},"position":{"line":0,"character":0}})";
constexpr const char* canceled = R"({"jsonrpc":"2.0","error":{"code":-32800,"message":"Canceled"},"id":5})";

class SessionTest : public ::testing::Test {
 protected:
  // Takes the write side of the server's lock, as a document change would.
  void hold_writer() {
    asio::co_spawn(
        client.loop(), [this]() -> asio::awaitable<void> { writer.emplace(co_await server.lock.write()); },
        asio::detached);
    client.settle();
    ASSERT_TRUE(writer.has_value());
  }

  LockedServer server;
  kit::Client client{server};
  std::optional<support::RwLock::Guard> writer;
};

TEST_F(SessionTest, CancelReachesARequestWaitingForALock) {
  ASSERT_TRUE(client.initialize());
  hold_writer();
  client.request("5", "textDocument/hover", hover_params);
  client.settle();
  EXPECT_EQ(client.reply("5"), std::nullopt);  // waiting behind the writer

  client.notify("$/cancelRequest", R"({"id":5})");
  client.settle();
  EXPECT_EQ(client.reply("5"), canceled);
  EXPECT_EQ(server.hovers_finished, 0);

  // The cancelled waiter left the line: the next reader gets the lock once the writer is done.
  writer.reset();
  client.request("5", "textDocument/hover", hover_params);  // the id is free again
  client.settle();
  EXPECT_EQ(client.reply("5"), R"({"jsonrpc":"2.0","result":null,"id":5})");
  EXPECT_EQ(server.hovers_finished, 1);
}

TEST_F(SessionTest, ExitCancelsEveryPendingRequest) {
  ASSERT_TRUE(client.initialize());
  hold_writer();
  client.request("1", "textDocument/hover", hover_params);
  client.request("2", "textDocument/hover", hover_params);
  client.settle();
  EXPECT_EQ(client.replies().size(), 1u);  // initialize's
  client.notify("exit");
  client.settle();
  EXPECT_EQ(client.state(), ConnectionState::Exited);
  EXPECT_FALSE(client.accepts_messages());
  auto replies = client.replies();
  ASSERT_EQ(replies.size(), 3u);
  std::sort(replies.begin() + 1, replies.end());  // in no particular order
  EXPECT_EQ(replies[1], R"({"jsonrpc":"2.0","error":{"code":-32800,"message":"Canceled"},"id":1})");
  EXPECT_EQ(replies[2], R"({"jsonrpc":"2.0","error":{"code":-32800,"message":"Canceled"},"id":2})");
  EXPECT_EQ(server.hovers_finished, 0);
}

TEST_F(SessionTest, InitializeSucceedsOnlyWhenItsReplyCarriesAResult) {
  client.request("1", "initialize", "[]");
  client.settle();
  EXPECT_EQ(client.state(), ConnectionState::Uninitialized);
  ASSERT_TRUE(client.reply("1"));
  EXPECT_NE(client.reply("1")->find("-32602"), std::string::npos);
  EXPECT_EQ(server.calls, 0);
  client.request("2", "initialize", R"({"capabilities":{}})");
  client.settle();
  EXPECT_EQ(client.state(), ConnectionState::Initialized);
  EXPECT_EQ(server.calls, 1);
}

}  // namespace
}  // namespace tarnu::lsp
