// Cancellation through the session, over the in-memory transport: a request waiting for a lock, requests
// pending at exit, and an initialize that fails.
#include <algorithm>
#include <optional>
#include <stdexcept>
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

// Hover fails on line 0 with a standard exception and on line 1 with a value of another type.
class ThrowingServer final : public kit::FakeServer {
 public:
  asio::awaitable<std::optional<Hover>> hover(HoverParams params) override {
    if (params.position.line == 0) throw std::runtime_error("no page");
    if (params.position.line == 1) throw 42;
    co_return std::nullopt;
  }
};

TEST(SessionFailures, AHandlerFailureOfAnyTypeIsAnInternalErrorAndTheConnectionGoesOn) {
  ThrowingServer server;
  kit::Client client{server};
  ASSERT_TRUE(client.initialize());
  for (const char* line : {"0", "1", "2"}) {
    client.request(
        line, "textDocument/hover",
        std::string(R"({"textDocument":{"uri":"file:///a"},"position":{"line":)") + line + R"(,"character":0}})");
  }
  client.settle();
  EXPECT_EQ(client.reply("0"), R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"no page"},"id":0})");
  EXPECT_EQ(client.reply("1"), R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"Internal error"},"id":1})");
  EXPECT_EQ(client.reply("2"), R"({"jsonrpc":"2.0","result":null,"id":2})");
}

}  // namespace
}  // namespace tarnu::lsp
