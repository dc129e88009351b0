#include "host/serve.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <cerrno>
#include <exception>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "jsonrpc/stream.h"
#include "server/server.h"
#include "support/blocking_pool.h"

namespace tarnu::host {
namespace {

constexpr std::size_t blocking_threads = 512;

std::size_t available_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  return 1;
}

// A process started with a standard stream closed would hand that number to the first descriptor opened
// here (the event loop's own), and then read or write it as if it were the stream. /dev/null fills the gap:
// an input that is at its end at once, and an output opened for reading only, on which every write fails.
void fill_closed_standard_descriptors() {
  constexpr int modes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", modes[fd] | O_CLOEXEC);
    if (opened < 0) continue;  // nothing better to do: reading or writing it will fail, which ends the run
    if (opened != fd) {
      ::dup2(opened, fd);  // dup2 leaves close-on-exec off: the number is the process's stream again
      ::close(opened);
    } else {
      ::fcntl(fd, F_SETFD, 0);
    }
  }
}

}  // namespace

void serve_stdio() {
  fill_closed_standard_descriptors();
  // All connection work runs on this thread, in one event loop, which also waits on the standard streams
  // when they are pipes, sockets or terminals; the blocking pool serves streams that are regular files or
  // /dev/null. The worker threads, one per available processor, carry no work: they are the scheduler's
  // configuration that serve() promises, and making them here is the start-up check that the system gives
  // us threads at all, a refusal (std::system_error) reaching Python as the module's fatal error.
  asio::io_context loop(1);
  asio::thread_pool workers(available_processors());
  support::BlockingPool blocking(blocking_threads);

  std::exception_ptr fault;
  {
    jsonrpc::FdSource input(0, blocking);
    jsonrpc::FdSink output(1, blocking);
    asio::co_spawn(loop, server::serve_connection(input, output), [&fault](std::exception_ptr e) { fault = e; });
    loop.run();
  }
  workers.join();
  blocking.join();  // the reader has stopped, so no read is left waiting on standard input
  if (fault) std::rethrow_exception(fault);
}

}  // namespace tarnu::host
