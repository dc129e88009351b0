#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "jsonrpc/stream.h"

namespace tarnu::jsonrpc {

// Readiness events for a descriptor of the process, through a non-blocking (O_NONBLOCK) descriptor. The flag
// belongs to the open file description, not to the descriptor: on a pipe or socket it is set on the
// process's own and put back when the object goes; a terminal is opened anew instead, because its
// description is the shell's too, which would stay non-blocking were we killed before putting it back.
class ReadinessWaiter {
 public:
  // Null for descriptors that readiness events cannot serve (regular files, /dev/null and other devices).
  static std::unique_ptr<ReadinessWaiter> attach(int fd, const asio::any_io_executor& executor) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return nullptr;
    if (S_ISCHR(status.st_mode) && ::isatty(fd) == 1) {
      char path[PATH_MAX];
      if (::ttyname_r(fd, path, sizeof path) != 0) return nullptr;
      const int own = ::open(path, (flags & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (own < 0) return nullptr;
      return std::unique_ptr<ReadinessWaiter>(new ReadinessWaiter(own, std::nullopt, executor));
    }
    if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode)) return nullptr;
    if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return nullptr;
    // A roomier pipe lets a large document arrive in fewer reads; the kernel may refuse, which costs nothing.
    if (S_ISFIFO(status.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < pipe_size) ::fcntl(fd, F_SETPIPE_SZ, pipe_size);
    return std::unique_ptr<ReadinessWaiter>(new ReadinessWaiter(fd, flags, executor));
  }

  ~ReadinessWaiter() {
    if (!saved_flags_) return;  // a descriptor of our own, which the stream descriptor closes
    descriptor_.release();      // the process's, which it keeps
    ::fcntl(fd_, F_SETFL, *saved_flags_);
  }

  // The non-blocking descriptor to read or write.
  int fd() const { return fd_; }

  asio::awaitable<void> wait(asio::posix::descriptor_base::wait_type type) {
    std::error_code ignored;  // a cancelled wait simply returns; the caller looks again
    co_await descriptor_.async_wait(type, asio::redirect_error(asio::use_awaitable, ignored));
  }

  void cancel() { descriptor_.cancel(); }

 private:
  static constexpr int pipe_size = 1 << 20;

  ReadinessWaiter(int fd, std::optional<int> saved_flags, const asio::any_io_executor& executor)
      : fd_(fd), saved_flags_(saved_flags), descriptor_(executor, fd) {}

  int fd_;
  std::optional<int> saved_flags_;  // the process's descriptor's flags; nothing for one of our own
  asio::posix::stream_descriptor descriptor_;
};

namespace {

struct IoResult {
  ssize_t count;
  int error;
};

[[noreturn]] void fail(int error, const char* what) { throw std::system_error(error, std::generic_category(), what); }

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

sigset_t only_sigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

FdSource::FdSource(int fd, support::BlockingPool& pool) : fd_(fd), pool_(pool) {}
FdSource::~FdSource() = default;

void FdSource::stop() {
  stopped_ = true;
  if (waiter_) waiter_->cancel();
}

asio::awaitable<std::size_t> FdSource::read_some(std::span<char> buffer) {
  if (!settled_) {
    waiter_ = ReadinessWaiter::attach(fd_, co_await asio::this_coro::executor);
    settled_ = true;
  }
  if (!waiter_) {
    auto result = co_await support::run_blocking<IoResult>(
        pool_,
        [fd = fd_, buffer] {
          for (;;) {
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n >= 0 || errno != EINTR) return IoResult{n, n < 0 ? errno : 0};
          }
        },
        asio::use_awaitable);
    if (result.count < 0) fail(result.error, "read");
    co_return static_cast<std::size_t>(result.count);
  }
  // Read first and wait only when there is nothing: a burst of messages is taken without any waiting, and
  // so is whatever came while the work of the last read ran. A request sent right after a change is read
  // before the work that the change put off (its diagnostics, posted to the loop) gets its turn; waiting
  // for readiness first would queue the request behind that work.
  for (;;) {
    if (stopped_) co_return 0;
    ssize_t n = ::read(waiter_->fd(), buffer.data(), buffer.size());
    if (n >= 0) {
      drained_ = n > 0 && static_cast<std::size_t>(n) < buffer.size();
      co_return static_cast<std::size_t>(n);
    }
    if (errno == EINTR) continue;
    if (!would_block(errno)) fail(errno, "read");
    co_await waiter_->wait(asio::posix::descriptor_base::wait_read);
  }
}

FdSink::FdSink(int fd, support::BlockingPool& pool) : fd_(fd), pool_(pool) {
  const sigset_t sigpipe = only_sigpipe();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);
  sigpipe_was_blocked_ = sigismember(&previous, SIGPIPE) == 1;
}

FdSink::~FdSink() {
  if (sigpipe_was_blocked_) return;
  const sigset_t sigpipe = only_sigpipe();
  const timespec now{};
  while (sigtimedwait(&sigpipe, nullptr, &now) == SIGPIPE) {
  }
  pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
}

asio::awaitable<void> FdSink::write_all(std::span<const char> bytes) {
  if (!settled_) {
    waiter_ = ReadinessWaiter::attach(fd_, co_await asio::this_coro::executor);
    settled_ = true;
  }
  if (!waiter_) {
    // One trip to the pool for the whole buffer; the loop there handles partial writes.
    auto result = co_await support::run_blocking<IoResult>(
        pool_,
        [fd = fd_, bytes] {
          std::size_t done = 0;
          while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
              if (errno == EINTR) continue;
              return IoResult{n, errno};
            }
            done += static_cast<std::size_t>(n);
          }
          return IoResult{static_cast<ssize_t>(done), 0};
        },
        asio::use_awaitable);
    if (result.count < 0) fail(result.error, "write");
    co_return;
  }
  const std::span<const char> whole[] = {bytes};
  co_await write_ready(whole);
}

asio::awaitable<void> FdSink::write_parts(std::span<const std::span<const char>> parts) {
  // Before the first write the kind of descriptor is not settled yet; a pool-served one writes each in turn.
  if (!settled_ || !waiter_) {
    co_await ByteSink::write_parts(parts);
  } else {
    co_await write_ready(parts);
  }
}

// All of them, in order, with writev(2) as the descriptor takes them (at most IOV_MAX parts a call), waiting
// for room while it has none.
asio::awaitable<void> FdSink::write_ready(std::span<const std::span<const char>> parts) {
  constexpr std::size_t most = 64;  // far below IOV_MAX (1024); a message has a few dozen parts at most
  std::size_t part = 0;
  std::size_t into = 0;  // bytes of parts[part] already written
  while (part < parts.size()) {
    iovec vectors[most];
    int count = 0;
    for (std::size_t k = part; k < parts.size() && count < static_cast<int>(most); ++k) {
      const std::size_t skip = k == part ? into : 0;
      if (parts[k].size() > skip)
        vectors[count++] = {const_cast<char*>(parts[k].data()) + skip, parts[k].size() - skip};
    }
    if (count == 0) break;
    ssize_t n = ::writev(waiter_->fd(), vectors, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!would_block(errno)) fail(errno, "write");
      co_await waiter_->wait(asio::posix::descriptor_base::wait_write);
      continue;
    }
    // Step past what was written.
    auto left = static_cast<std::size_t>(n);
    while (part < parts.size() && left >= parts[part].size() - into) {
      left -= parts[part].size() - into;
      ++part;
      into = 0;
    }
    into += left;
  }
}

}  // namespace tarnu::jsonrpc
