// Work handed to the side thread: it runs once, wait() returns only after it, and work offered while the side
// thread is busy runs on the caller's thread instead.
#include "support/side_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace tarnu::support {
namespace {

TEST(SideWork, RunsOnceAndIsDoneWhenWaitReturns) {
  for (int round = 0; round < 200; ++round) {
    int runs = 0;
    std::thread::id ran_on;
    SideWork work([&] {
      ++runs;
      ran_on = std::this_thread::get_id();
    });
    work.wait();
    work.wait();
    ASSERT_EQ(runs, 1);
    ASSERT_EQ(ran_on != std::this_thread::get_id(), work.beside());
  }
}

TEST(SideWork, WorkOfferedWhileTheSideThreadIsBusyRunsOnTheCaller) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first_ran{false};
  SideWork first([&] {
    released.wait();
    first_ran = true;
  });
  ASSERT_TRUE(first.beside()) << "nothing else uses the side thread in this test";

  bool second_ran = false;
  std::thread::id ran_on;
  {
    SideWork second([&] {
      second_ran = true;
      ran_on = std::this_thread::get_id();
    });
    EXPECT_FALSE(second.beside());
    EXPECT_FALSE(second_ran) << "refused work waits for wait() or the destructor";
  }
  EXPECT_TRUE(second_ran);
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  EXPECT_FALSE(first_ran);
  release.set_value();
  first.wait();
  EXPECT_TRUE(first_ran);
  SideWork third([] {});
  EXPECT_TRUE(third.beside()) << "the side thread is free again once its work is done";
}

}  // namespace
}  // namespace tarnu::support
