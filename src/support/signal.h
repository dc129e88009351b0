// A wake-up for coroutines of a single-threaded executor: each notification lets one waiter through, and
// one that finds nobody waiting is remembered, so a waiter never misses it.
#pragma once

#include "support/wakeup.h"

namespace tarnu::support {

class Signal {
 public:
  Signal() = default;

  void notify() {
    pending_ = true;
    wakeup_.wake();
  }

  // Completes once a notification is pending and consumes it.
  asio::awaitable<void> wait() {
    while (!pending_) co_await wakeup_.wait();
    pending_ = false;
  }

 private:
  Wakeup wakeup_;
  bool pending_ = false;
};

}  // namespace tarnu::support
