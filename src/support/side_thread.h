// A second thread beside the one that runs the event loop, for work that the loop's thread can split off
// and wait for: half of a scan over a text of many MiB, or pages made ready ahead of a large copy. The
// machine this serves has two cores, and while the loop's thread works through one large message the
// other core is mostly idle.
//
// There is one side thread per process, started on first use; signals are blocked on it, so that they keep
// going to the thread that runs the interpreter. It takes one piece of work at a time: work offered while it
// is busy is refused, and the caller does it itself. A refusal is the normal case under load, so nothing
// may depend on the work running beside the caller, only on its being done once wait() returns.
#pragma once

#include <functional>

namespace tarnu::support {

class SideWork {
 public:
  // Hands `job` to the side thread when it is free; otherwise keeps it for wait(), which then runs it on the
  // calling thread. `job` must not throw.
  explicit SideWork(std::function<void()> job);
  // Waits for the job, as wait() does.
  ~SideWork();
  SideWork(const SideWork&) = delete;
  SideWork& operator=(const SideWork&) = delete;

  // Whether the side thread took the job.
  bool beside() const { return beside_; }

  // Whether the job has run, without waiting for it. A job the side thread did not take runs only in wait().
  bool finished() const;

  // Returns once the job has run: on the side thread, or now on this one when the side thread did not take
  // it. A job runs once, whatever the number of waits.
  void wait();

 private:
  std::function<void()> job_;      // kept here when the side thread did not take it
  unsigned long long ticket_ = 0;  // which of the side thread's jobs it is
  bool beside_ = false;
  bool done_ = false;
};

}  // namespace tarnu::support
