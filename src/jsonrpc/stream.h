// The byte source and sink a connection runs over: standard input and output in the server, pipes in tests.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include <asio/awaitable.hpp>

#include "support/blocking_pool.h"

namespace tarnu::jsonrpc {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at least one byte into `buffer`, or 0 at the end of the input. Throws std::system_error.
  virtual asio::awaitable<std::size_t> read_some(std::span<char> buffer) = 0;
  // Ends a read that is waiting for input, and every later one, as if the input had ended. For use when
  // nobody hears the connection any more; sources whose reads never wait for long may ignore it.
  virtual void stop() {}
  // True when the last read found the source empty after what it took, so that the next read will most
  // likely wait; false when that is not known.
  virtual bool drained() const { return false; }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`. Throws std::system_error, for instance when the reading end has gone.
  virtual asio::awaitable<void> write_all(std::span<const char> bytes) = 0;
  // Writes all of each part in turn: a large message where its pieces lie, none copied.
  virtual asio::awaitable<void> write_parts(std::span<const std::span<const char>> parts) {
    for (const auto part : parts) co_await write_all(part);
  }
};

class ReadinessWaiter;

// A file descriptor of either kind:
// - pipes, sockets and terminals are served non-blocking by the event loop, which waits for readiness only
//   when the descriptor has nothing to give (or no room to take): no thread hand-off per message, and a
//   waiting read can be ended at once (a terminal through a descriptor of its own, see fd_stream.cpp);
// - regular files and /dev/null cannot be waited on, but never wait long either: plain blocking calls on
//   pool threads.
// The kind is settled on first use, on the executor of that use. The descriptor's status flags are put back
// as they were when the object goes; the descriptor itself is not closed.
class FdSource final : public ByteSource {
 public:
  FdSource(int fd, support::BlockingPool& pool);
  ~FdSource() override;
  asio::awaitable<std::size_t> read_some(std::span<char> buffer) override;
  void stop() override;
  bool drained() const override { return drained_; }

 private:
  int fd_;
  support::BlockingPool& pool_;
  std::unique_ptr<ReadinessWaiter> waiter_;
  bool settled_ = false;
  bool stopped_ = false;
  bool drained_ = false;  // the last read took less than it asked for: the descriptor had nothing more then
};

// Writing to a pipe whose reader has gone raises SIGPIPE on the writing thread, which for a pipe is the
// thread that runs the event loop. The interpreter ignores that signal, but an embedding program may not: the
// sink holds it blocked on the thread that creates it, for its lifetime, and consumes one raised meanwhile
// before letting it through again. Create and use it on the event loop's thread.
class FdSink final : public ByteSink {
 public:
  FdSink(int fd, support::BlockingPool& pool);
  ~FdSink() override;
  asio::awaitable<void> write_all(std::span<const char> bytes) override;
  asio::awaitable<void> write_parts(std::span<const std::span<const char>> parts) override;

 private:
  asio::awaitable<void> write_ready(std::span<const std::span<const char>> parts);
  int fd_;
  support::BlockingPool& pool_;
  std::unique_ptr<ReadinessWaiter> waiter_;
  bool settled_ = false;
  bool sigpipe_was_blocked_ = false;
};

}  // namespace tarnu::jsonrpc
