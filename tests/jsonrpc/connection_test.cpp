// A whole connection driven over real pipes and in memory, with a handler that knows no protocol methods.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include "jsonrpc/connection.h"
#include "kit/memory_stream.h"
#include "kit/wire.h"

namespace tarnu::jsonrpc {
namespace {

using kit::frame;

std::string call(int id, const std::string& method) {
  return frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + R"("})");
}

// A result kept by its writer in many pieces, all views of one text: the JSON string of `count` copies of
// `text`, more pieces than one writev takes.
constexpr std::string_view kPieceText = "0123456789abcdef";
constexpr int kPieceCount = 100000;
ResultText::Pieces pieces_of(std::string_view text, int count) {
  auto kept = std::make_shared<std::string>();
  for (int i = 0; i < count; ++i) kept->append(text);
  ResultText::Pieces pieces;
  pieces.views.emplace_back("\"");
  for (int i = 0; i < count; ++i) pieces.views.emplace_back(kept->data() + i * text.size(), text.size());
  pieces.views.emplace_back("\"");
  pieces.keeper = std::move(kept);
  return pieces;
}

// Replies to every request with its method name ("pieces" with a result in pieces); "hold" requests wait until
// released, counting how many work items are in progress at once.
class EchoHandler final : public MessageHandler {
 public:
  bool accepts_messages() const override { return true; }
  void on_response(Response) override {}
  WorkItem dispatch(Call call) override {
    ++dispatched;
    return {work(std::move(call)), nullptr};
  }

  support::Signal gate;
  int dispatched = 0;
  int running = 0;
  int most_running = 0;
  int held = 0;

 private:
  asio::awaitable<std::optional<Reply>> work(Call call) {
    ++running;
    most_running = std::max(most_running, running);
    if (call.method == "hold") {
      ++held;
      co_await gate.wait();
    }
    --running;
    if (!call.id) co_return std::nullopt;
    if (call.method == "pieces") co_return Reply{*call.id, ResultText(pieces_of(kPieceText, kPieceCount))};
    co_return Reply{*call.id, json(call.method)};
  }
};

// Starts a connection on `loop`; a fault it ends with is thrown out of the loop's run.
void spawn_connection(asio::io_context& loop, ByteSource& source, ByteSink& sink, MessageHandler& handler,
                      Outbound& outbound, ConnectionLimits limits = {}) {
  asio::co_spawn(loop, run_connection(source, sink, handler, outbound, limits), [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
  });
}

// Runs a connection with the echo handler between two file descriptors, as the server runs on stdin and
// stdout; true when it ended without a fault.
bool run_over_descriptors(int input, int output) {
  asio::io_context loop(1);
  support::BlockingPool pool(4);
  FdSource source(input, pool);
  FdSink sink(output, pool);
  EchoHandler handler;
  Outbound outbound;
  bool ended_cleanly = false;
  asio::co_spawn(loop, run_connection(source, sink, handler, outbound),
                 [&](std::exception_ptr fault) { ended_cleanly = !fault; });
  loop.run();
  return ended_cleanly;
}

std::string echo_calls(int count) {
  std::string input;
  for (int i = 1; i <= count; ++i) input += call(i, "echo");
  return input;
}

TEST(Connection, RepliesOverPipesAndEndsAtEndOfInput) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  std::string input = echo_calls(50);
  std::thread editor([&] {
    ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
  });
  EXPECT_TRUE(run_over_descriptors(in[0], out[1]));
  editor.join();
  close(out[1]);

  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  std::string expected;
  for (int i = 1; i <= 50; ++i)
    expected += frame(R"({"jsonrpc":"2.0","result":"echo","id":)" + std::to_string(i) + "}");
  EXPECT_EQ(output, expected);
  close(in[0]);
  close(out[0]);
}

// A large reply is written where it lies, after its header, between the small ones; one in pieces where they
// lie, in as many writes as the pieces and the pipe need.
TEST(Connection, LargeRepliesArriveWholeAndInOrderOverPipes) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string large(1536 * 1024, 'b');  // more than the pipe holds, enlarged as it is
  const std::string input = call(1, "echo") + call(2, large) + call(3, "echo") + call(4, large) + call(5, "pieces");
  std::thread editor([&] {
    ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
  });
  std::string output;
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(run_over_descriptors(in[0], out[1]));
  editor.join();
  close(out[1]);
  reader.join();
  std::string expected;
  for (int i = 1; i <= 4; ++i) {
    const std::string& method = i % 2 == 0 ? large : std::string("echo");
    expected += frame(R"({"jsonrpc":"2.0","result":")" + method + R"(","id":)" + std::to_string(i) + "}");
  }
  std::string joined;
  for (int i = 0; i < kPieceCount; ++i) joined += kPieceText;
  expected += frame(R"({"jsonrpc":"2.0","result":")" + joined + R"(","id":5})");
  EXPECT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected);
  close(in[0]);
  close(out[0]);
}

TEST(Connection, AClosedOutputEndsTheConnectionQuietly) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // the editor stopped reading; writes fail with EPIPE, and SIGPIPE must not kill us
  std::string input = echo_calls(20);
  ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in[1]);
  EXPECT_TRUE(run_over_descriptors(in[0], out[1]));
  close(in[0]);
  close(out[1]);
}

TEST(Connection, KeepsAtMostFourInProgressAndRepliesInCompletionOrder) {
  asio::io_context loop(1);
  std::string input = call(1, "hold") + call(2, "hold");
  for (int i = 3; i <= 8; ++i) input += call(i, "echo");
  kit::MemorySource source(input);
  kit::MemorySink sink;
  EchoHandler handler;
  Outbound outbound;
  spawn_connection(loop, source, sink, handler, outbound, {.in_progress = 4, .waiting = 100});
  loop.poll();  // everything runs that can run without the gate
  EXPECT_EQ(handler.held, 2);
  EXPECT_LE(handler.most_running, 4);
  // The echoes overtook the held requests, which are still waiting.
  EXPECT_NE(sink.bytes().find(R"("id":8})"), std::string::npos);
  EXPECT_EQ(sink.bytes().find(R"("id":1})"), std::string::npos);

  handler.gate.notify();
  loop.restart();
  loop.poll();
  handler.gate.notify();
  loop.restart();
  loop.run();
  EXPECT_NE(sink.bytes().find(R"("id":1})"), std::string::npos);
  EXPECT_NE(sink.bytes().find(R"("id":2})"), std::string::npos);
  EXPECT_LT(sink.bytes().find(R"("id":8})"), sink.bytes().find(R"("id":1})"));
}

TEST(Connection, ReadyRepliesShareWrites) {
  asio::io_context loop(1);
  std::string input;
  for (int i = 1; i <= 200; ++i) input += call(i, "echo");
  kit::MemorySource source(input);
  kit::MemorySink sink;
  EchoHandler handler;
  Outbound outbound;
  spawn_connection(loop, source, sink, handler, outbound);
  loop.run();
  EXPECT_EQ(sink.frame_count(), 200u);
  EXPECT_LT(sink.writes(), 20u);  // 200 replies of ~60 bytes: a handful of 8 KiB batches, not one write each
}

// A sink whose writes wait until it is opened: an editor that has stopped reading what the server writes.
class StalledSink final : public ByteSink {
 public:
  asio::awaitable<void> write_all(std::span<const char> bytes) override {
    while (!open_) co_await opened_.wait();
    bytes_.append(bytes.data(), bytes.size());
  }
  void open() {
    open_ = true;
    opened_.notify();
  }
  const std::string& bytes() const { return bytes_; }

 private:
  support::Signal opened_;
  bool open_ = false;
  std::string bytes_;
};

TEST(Connection, AnEditorThatStopsReadingStopsTheReader) {
  asio::io_context loop(1);
  const int calls = 2000;
  std::string input;  // replies of 2 KB each, so that the writer's batch fills after a hundred or so
  for (int i = 1; i <= calls; ++i) input += call(i, std::string(2000, 'x'));
  kit::MemorySource source(input);
  StalledSink sink;
  EchoHandler handler;
  Outbound outbound;
  spawn_connection(loop, source, sink, handler, outbound, {.in_progress = 4, .waiting = 100});
  loop.poll();
  // Replies wait for the stalled write, work waits for its replies to be taken, and the reader for the
  // queue of work: what was read is bounded by the queue and the work in progress, not by the input.
  EXPECT_LT(handler.dispatched, 600);
  EXPECT_GT(handler.dispatched, 100);

  sink.open();
  loop.restart();
  loop.run();
  EXPECT_EQ(handler.dispatched, calls);
  kit::FrameCutter cutter;
  EXPECT_EQ(cutter.feed(sink.bytes()).size(), static_cast<std::size_t>(calls));
}

TEST(Connection, NotificationsGoOutBetweenReplies) {
  asio::io_context loop(1);
  kit::MemorySource source(call(1, "echo") + call(2, "echo"));
  kit::MemorySink sink;
  EchoHandler handler;
  Outbound outbound;
  asio::co_spawn(loop, outbound.notify("n", json::object()), [](std::exception_ptr, bool) {});
  spawn_connection(loop, source, sink, handler, outbound);
  loop.run();
  EXPECT_NE(sink.bytes().find(R"("method":"n")"), std::string::npos);
  EXPECT_EQ(sink.frame_count(), 3u);
}

// Work that nobody waits for (the diagnostics after a change) waits for the output to be written first: a
// reply queued meanwhile is not held up behind it.
class BackgroundHandler final : public MessageHandler {
 public:
  BackgroundHandler(Outbound& outbound, const StalledSink& sink) : outbound_(outbound), sink_(sink) {}
  bool accepts_messages() const override { return true; }
  void on_response(Response) override {}
  WorkItem dispatch(Call call) override { return {work(std::move(call)), nullptr}; }
  bool background_ran = false;
  bool reply_was_written = false;

 private:
  asio::awaitable<std::optional<Reply>> work(Call call) {
    if (call.id) co_return Reply{*call.id, json(call.method)};
    co_await outbound_.written();
    background_ran = true;
    reply_was_written = sink_.bytes().find(R"("result":"echo")") != std::string::npos;
    co_return std::nullopt;
  }
  Outbound& outbound_;
  const StalledSink& sink_;
};

TEST(Connection, WorkThatWaitsForTheOutputRunsAfterTheRepliesAreWritten) {
  asio::io_context loop(1);
  kit::MemorySource source(frame(R"({"jsonrpc":"2.0","method":"background"})") + call(1, "echo"));
  StalledSink sink;
  Outbound outbound;
  BackgroundHandler handler(outbound, sink);
  spawn_connection(loop, source, sink, handler, outbound);
  loop.poll();
  EXPECT_FALSE(handler.background_ran);  // the reply's write is stalled
  sink.open();
  loop.restart();
  loop.run();
  EXPECT_TRUE(handler.background_ran);
  EXPECT_TRUE(handler.reply_was_written);
}

// Keeps the "text" member of every notification's params.
class TextKeeper final : public MessageHandler {
 public:
  bool accepts_messages() const override { return true; }
  void on_response(Response) override {}
  WorkItem dispatch(Call call) override {
    if (!call.id) texts.push_back(call.params->tree().at("text").get<std::string>());
    return {reply(std::move(call)), nullptr};
  }
  std::vector<std::string> texts;

 private:
  static asio::awaitable<std::optional<Reply>> reply(Call call) {
    if (!call.id) co_return std::nullopt;
    co_return Reply{*call.id, json(call.method)};
  }
};

TEST(Connection, TextsOfManyMiBArriveWholeWithTheMessagesAroundThem) {
  // A body of several MiB arrives in reads of any size (as through a pipe), and its text is decoded in
  // chunks once it is whole: what follows it in the same body and in the same reads must be untouched.
  std::string text, literal;
  for (int line = 0; text.size() < (5u << 20); ++line) {
    text += "let x_" + std::to_string(line) + " = \"\xc3\xa9\";\n";
    literal += "let x_" + std::to_string(line) + " = \\\"\xc3\xa9\\\";\\n";
  }
  const std::string open =
      frame(R"({"jsonrpc":"2.0","method":"put","params":{"text":")" + literal + R"(","after":"kept"}})");
  const std::string input = call(1, "before") + open + open + call(2, "after");
  for (const std::size_t max_read : {std::size_t{0}, std::size_t{1} << 20, std::size_t{65537}}) {
    SCOPED_TRACE(max_read);
    asio::io_context loop(1);
    kit::MemorySource source(std::vector<kit::Step>{{input, 0}}, nullptr, {.max_read = max_read});
    kit::MemorySink sink;
    TextKeeper handler;
    Outbound outbound;
    spawn_connection(loop, source, sink, handler, outbound);
    loop.run();
    ASSERT_EQ(handler.texts.size(), 2u);
    EXPECT_TRUE(handler.texts[0] == text);
    EXPECT_TRUE(handler.texts[1] == text);
    ASSERT_EQ(sink.frame_count(), 2u);
    EXPECT_NE(sink.frames()[1].find(R"("result":"after")"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarnu::jsonrpc
