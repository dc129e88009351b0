// How a coroutine of a single-threaded executor sleeps until another one wakes it: the one waiting primitive
// under the signal, the queues and the lock.
#pragma once

#include <system_error>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

namespace tarnu::support {

// A timer that never expires on its own, so that cancelling it is the wake-up. A wake() with nobody waiting
// is not remembered, and a cancelled coroutine wakes up as well: callers keep the state that tells why they
// woke, and look at it after every wait.
class Wakeup {
 public:
  explicit Wakeup(const asio::any_io_executor& executor) : timer_(executor, asio::steady_timer::time_point::max()) {}

  asio::awaitable<void> wait() {
    std::error_code ignored;
    co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }

  void wake() { timer_.cancel(); }

 private:
  asio::steady_timer timer_;
};

}  // namespace tarnu::support
