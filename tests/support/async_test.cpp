// The readers-writer lock and the bounded queue, driven on one event loop as the connection drives them.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include "support/async_queue.h"
#include "support/rw_lock.h"
#include "support/signal.h"

namespace tarnu::support {
namespace {

struct Loop {
  asio::io_context context{1};
  template <class F> void spawn(F&& f) { asio::co_spawn(context, std::forward<F>(f), asio::detached); }
  void settle() {
    context.restart();
    context.poll();
  }
};

// Reader 1 takes the lock and then blocks on a signal, so after the first settle the writer and
// readers 2 and 3 are all queued. On release the order must be reader 1 leaving, then the writer,
// then both later readers. Readers 2 and 3 asked while a reader held the lock, yet they still wait
// behind the writer that arrived first.
TEST(RwLock, WaitersAreServedInArrivalOrderAndReadersShare) {
  Loop loop;
  RwLock lock;
  std::vector<std::string> events;
  Signal release_first;

  // A reader holds the lock; then a writer waits; then a reader that asks later must not overtake it.
  loop.spawn([&]() -> asio::awaitable<void> {
    // The guard lives until the coroutine ends, so reader 1 keeps holding the lock while it is
    // suspended on the signal.
    auto guard = co_await lock.read();
    events.push_back("reader 1 in");
    co_await release_first.wait();
    events.push_back("reader 1 out");
  });
  loop.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await lock.write();
    events.push_back("writer in");
  });
  loop.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await lock.read();
    events.push_back("reader 2 in");
  });
  loop.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await lock.read();
    events.push_back("reader 3 in");
  });
  // After this poll every coroutine but the first is suspended inside lock.write() or lock.read().
  loop.settle();
  EXPECT_EQ(events, (std::vector<std::string>{"reader 1 in"}));

  // Reader 1 resumes and returns, and its guard is destroyed. Only that release lets the queued
  // writer in, and the readers get in after the writer's guard goes in turn.
  release_first.notify();
  loop.settle();
  EXPECT_EQ(events,
            (std::vector<std::string>{"reader 1 in", "reader 1 out", "writer in", "reader 2 in", "reader 3 in"}));
}

// A writer queued behind a reader is cancelled. The reader that queued after it must then get in
// at once, sharing with the first reader, and a later writer must still get the lock once both
// readers are gone.
TEST(RwLock, ACancelledWaiterLeavesTheLineAndLetsOthersThrough) {
  Loop loop;
  RwLock lock;
  std::vector<std::string> events;
  Signal release;
  // Only the writer's coroutine is bound to this signal, so emitting it cancels nothing else.
  asio::cancellation_signal cancel_writer;

  loop.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await lock.read();
    co_await release.wait();
  });
  asio::co_spawn(
      loop.context,
      [&]() -> asio::awaitable<void> {
        // Cancellation reaches the coroutine as a std::system_error thrown out of co_await
        // lock.write(). The catch turns it into an event the test can compare.
        try {
          auto guard = co_await lock.write();
          events.push_back("writer in");
        } catch (const std::system_error& e) {
          events.push_back(e.code() == asio::error::operation_aborted ? "writer cancelled" : "other error");
        }
      },
      asio::bind_cancellation_slot(cancel_writer.slot(), asio::detached));
  loop.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await lock.read();
    events.push_back("reader 2 in");
  });
  loop.settle();
  EXPECT_TRUE(events.empty());  // reader 2 waits behind the writer

  // Terminal cancellation while the writer waits. After the next settle the writer records the
  // abort, and reader 2 enters even though reader 1 still holds its read guard.
  cancel_writer.emit(asio::cancellation_type::terminal);
  loop.settle();
  EXPECT_EQ(events, (std::vector<std::string>{"writer cancelled", "reader 2 in"}));

  // Reader 1 finishes here and reader 2 already has, so no read guard remains. Writer 2 can get in
  // only if the cancelled writer left no place in the line behind.
  release.notify();
  loop.settle();
  loop.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await lock.write();
    events.push_back("writer 2 in");
  });
  loop.settle();
  EXPECT_EQ(events.back(), "writer 2 in");  // nothing was left holding the lock
}

// A notify with no waiter is kept and consumed by exactly one later wait. Each later notify
// releases exactly one of the remaining waiters, never all of them.
TEST(Signal, EachNotificationLetsOneWaiterThroughAndNoneIsLost) {
  Loop loop;
  Signal signal;
  signal.notify();  // nobody waits yet: remembered
  int through = 0;
  for (int i = 0; i < 3; ++i) {
    loop.spawn([&]() -> asio::awaitable<void> {
      co_await signal.wait();
      ++through;
    });
  }
  // Three waiters, one stored notification: only one gets through, so the stored notification is
  // not broadcast.
  loop.settle();
  EXPECT_EQ(through, 1);
  signal.notify();
  loop.settle();
  EXPECT_EQ(through, 2);
  signal.notify();
  loop.settle();
  EXPECT_EQ(through, 3);
}

// With room for two, pushes 0 and 1 complete at once, and pushes 2 and 3 suspend in the order they
// were spawned. Popping 0 lets only push 2 finish. Items 1, 2 and 3 are then popped with no settle
// in between, so try_pop can take item 3 while its push is still suspended; the push reports
// acceptance only at the next settle.
TEST(AsyncQueue, ProducersWaitWhileFullAndResumeInOrder) {
  Loop loop;
  Signal consumer;
  AsyncQueue<int> queue(2, consumer);
  std::vector<int> accepted;
  for (int i = 0; i < 4; ++i) {
    loop.spawn([&, i]() -> asio::awaitable<void> {
      // push yields true when the item is accepted; the test records only accepted values.
      if (co_await queue.push(i)) accepted.push_back(i);
    });
  }
  loop.settle();
  EXPECT_EQ(accepted, (std::vector<int>{0, 1}));  // the other two wait for room
  EXPECT_EQ(queue.try_pop(), 0);
  loop.settle();
  EXPECT_EQ(accepted, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(queue.try_pop(), 1);
  EXPECT_EQ(queue.try_pop(), 2);
  EXPECT_EQ(queue.try_pop(), 3);
  loop.settle();
  EXPECT_EQ(accepted, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(queue.try_pop(), std::nullopt);
}

// At capacity zero a push is a hand-over: it stays suspended until try_pop takes its item, and it
// yields true only after that take and the next poll.
TEST(AsyncQueue, HandOverCompletesOnlyWhenTaken) {
  Loop loop;
  Signal consumer;
  AsyncQueue<std::string> queue(0, consumer);
  bool handed_over = false;
  loop.spawn([&]() -> asio::awaitable<void> { handed_over = co_await queue.push("reply"); });
  loop.settle();
  EXPECT_FALSE(handed_over);
  EXPECT_EQ(queue.try_pop(), "reply");
  loop.settle();
  EXPECT_TRUE(handed_over);
}

// Capacity one: push 0 is accepted and queued, and push 1 waits. close(true) then empties the
// queue and makes the waiting push yield false, and push 9, made after the close, yields false as
// well.
TEST(AsyncQueue, ClosingWithDiscardDropsQueuedAndLaterItems) {
  Loop loop;
  Signal consumer;
  AsyncQueue<int> queue(1, consumer);
  std::vector<bool> results;
  for (int i = 0; i < 2; ++i)
    loop.spawn([&, i]() -> asio::awaitable<void> { results.push_back(co_await queue.push(i)); });
  loop.settle();
  queue.close(true);
  loop.spawn([&]() -> asio::awaitable<void> { results.push_back(co_await queue.push(9)); });
  loop.settle();
  // The first was queued (then discarded), the waiting one and the late one were dropped.
  EXPECT_EQ(results, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(queue.try_pop(), std::nullopt);
  // After a discarding close with nothing left to pop, the queue reports itself finished.
  EXPECT_TRUE(queue.finished());
}

// close(false) keeps the queued items. The consumer's pop yields 1 and 2, then an empty optional,
// which ends its loop and records -1.
TEST(AsyncQueue, ClosingWithoutDiscardDrainsFirst) {
  Loop loop;
  Signal consumer;
  AsyncQueue<int> queue(4, consumer);
  std::vector<int> popped;
  loop.spawn([&]() -> asio::awaitable<void> {
    co_await queue.push(1);
    co_await queue.push(2);
    queue.close(false);
  });
  loop.spawn([&]() -> asio::awaitable<void> {
    while (auto item = co_await queue.pop()) popped.push_back(*item);
    popped.push_back(-1);  // the end
  });
  loop.settle();
  EXPECT_EQ(popped, (std::vector<int>{1, 2, -1}));
}

}  // namespace
}  // namespace tarnu::support
