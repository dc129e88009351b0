// How a coroutine of a single-threaded executor sleeps until another one wakes it: the one waiting primitive
// under the signal, the queues and the lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace tarnu::support {

// Parks the waiting coroutines' completion handlers and posts them on wake(). A wake() with nobody waiting
// is not remembered, and a cancelled coroutine wakes up as well: callers keep the state that tells why they
// woke, and look at it after every wait. A plain list of handlers rather than a timer that never expires:
// a timer costs a system call to re-arm whenever the loop's timer queue goes from empty to not empty, and
// these waits come and go with every request.
class Wakeup {
 public:
  Wakeup() = default;
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;
  ~Wakeup() { wake(); }  // nobody is left asleep on a wake-up that is gone

  asio::awaitable<void> wait() {
    return asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
        [this](auto handler) { park(std::move(handler)); }, asio::use_awaitable);
  }

  void wake() {
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (auto& waiter : waiting) waiter->resume();
  }

 private:
  struct Waiter {
    explicit Waiter(std::uint64_t key) : key(key) {}
    virtual ~Waiter() = default;
    // Posts the completion, so the coroutine resumes from the loop, never inside the caller of wake().
    virtual void resume() = 0;
    std::uint64_t key;  // unique for the object's life, unlike an address that a later waiter may reuse
  };

  template <class Handler> struct WaiterFor final : Waiter {
    WaiterFor(std::uint64_t key, Handler h) : Waiter(key), handler(std::move(h)) {}
    void resume() override { asio::post(std::move(handler)); }
    Handler handler;
  };

  template <class Handler> void park(Handler handler) {
    const std::uint64_t key = next_key_++;
    auto slot = asio::get_associated_cancellation_slot(handler);
    // The handler clears the slot when it runs; until then a repeated cancellation finds no waiter.
    if (slot.is_connected()) slot.assign([this, key](asio::cancellation_type) { resume(key); });
    waiters_.push_back(std::make_unique<WaiterFor<Handler>>(key, std::move(handler)));
  }

  void resume(std::uint64_t key) {
    auto it = std::find_if(waiters_.begin(), waiters_.end(), [key](const auto& w) { return w->key == key; });
    if (it == waiters_.end()) return;
    auto waiter = std::move(*it);
    waiters_.erase(it);
    waiter->resume();
  }

  std::vector<std::unique_ptr<Waiter>> waiters_;
  std::uint64_t next_key_ = 0;
};

}  // namespace tarnu::support
