#include "support/side_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarnu::support {
namespace {

// The side thread and what it shares with its callers. Never destroyed: the thread is detached and waits
// for work until the process ends, so that no destructor at exit has to stop it.
struct Side {
  std::mutex mutex;
  std::condition_variable has_job;
  std::condition_variable job_done;
  std::function<void()> job;
  unsigned long long taken = 0;  // jobs taken so far; the last one's ticket
  unsigned long long done = 0;   // jobs finished so far
  bool started = false;
  bool cannot_start = false;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      has_job.wait(lock, [this] { return job != nullptr; });
      auto current = std::move(job);
      job = nullptr;
      lock.unlock();
      current();
      current = nullptr;  // whatever the job holds goes before its caller hears it is done
      lock.lock();
      ++done;
      job_done.notify_all();
    }
  }

  // Under the lock. Starts the thread with every signal blocked; it inherits the mask.
  bool start() {
    if (started || cannot_start) return started;
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      std::thread([this] { run(); }).detach();
      started = true;
    } catch (const std::system_error&) {
      cannot_start = true;  // the caller does all the work itself, as when the thread is busy
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
  }
};

Side& side() {
  static Side* const instance = new Side;
  return *instance;
}

}  // namespace

SideWork::SideWork(std::function<void()> job) {
  Side& s = side();
  {
    std::lock_guard lock(s.mutex);
    if (s.taken == s.done && s.start()) {
      s.job = std::move(job);
      ticket_ = ++s.taken;
      beside_ = true;
    }
  }
  if (beside_) {
    s.has_job.notify_one();
  } else {
    job_ = std::move(job);
  }
}

SideWork::~SideWork() { wait(); }

bool SideWork::finished() const {
  if (!beside_) return done_;
  Side& s = side();
  std::lock_guard lock(s.mutex);
  return s.done >= ticket_;
}

void SideWork::wait() {
  if (done_) return;
  done_ = true;
  if (!beside_) {
    job_();
    job_ = nullptr;
    return;
  }
  Side& s = side();
  std::unique_lock lock(s.mutex);
  s.job_done.wait(lock, [&] { return s.done >= ticket_; });
}

}  // namespace tarnu::support
