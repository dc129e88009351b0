"""A language server run as a child process and driven through its standard streams.

One `Session` per process: it spawns the command with pipes on fds 0 and 1, writes and reads them
non-blocking from a single poll loop, matches every reply to its request by id and runs the request's check
on it, answers the rare request that a server sends to the editor, and counts notifications. When the
process has ended, `rusage` holds the CPU time the kernel accounted to it (all its threads, and any child it
waited for).

The peak memory is the process's own high-water mark (VmHWM), read once the shutdown is answered, and not
the ru_maxrss of its rusage: exec records the peak of the memory it replaces, which for a spawned child is
this client's (the child shares it until exec), so ru_maxrss would report at least the client's own size.
"""

import collections
import json
import os
import select
import signal
import tempfile
import time

from framing import FrameParser, FramingError, frame, notification, request

READ_SIZE = 1 << 20
EXIT_GRACE = 20.0  # seconds a server gets to end after `exit`


class ServerError(Exception):
    """What the server did wrong: a wrong or missing reply, an error reply, an early exit, silence."""


def result_of(message):
    """The result of a reply, or ServerError when the reply is an error."""
    if "error" in message:
        raise ServerError(f"error reply: {json.dumps(message['error'])[:300]}")
    if "result" not in message:
        raise ServerError(f"reply without result: {json.dumps(message)[:300]}")
    return message["result"]


def expect_null(message):
    if result_of(message) is not None:
        raise ServerError(f"expected a null result: {json.dumps(message)[:300]}")


def memory_kib(pid, field):
    """A figure of /proc/PID/status: VmRSS (resident now) or VmHWM (the peak so far)."""
    key = field.encode() + b":"
    with open(f"/proc/{pid}/status", "rb") as status:
        for line in status:
            if line.startswith(key):
                return int(line.split()[1])
    raise ServerError(f"no {field} for process {pid}")


Pending = collections.namedtuple("Pending", "sent_at check record")


class Session:
    def __init__(self, argv, timeout):
        """Starts `argv`; every later wait fails with ServerError after `timeout` seconds without progress."""
        self.argv = list(argv)
        self.timeout = timeout
        self.pid = None
        self.status = None
        self.rusage = None
        self.peak_kib = None  # VmHWM, once read by close() or peak_rss_kib()
        self.latencies = []  # seconds from sending to the reply, for requests sent with record=True
        self.notifications = collections.Counter()  # by method
        self._pending = {}
        self._next_id = 1
        self._parser = FrameParser()
        self._out = collections.deque()  # memoryviews not yet written
        self._stderr = tempfile.TemporaryFile()
        server_stdin, self._to_server = os.pipe()
        self._from_server, server_stdout = os.pipe()
        self._pidfd = None
        self.spawned_at = time.perf_counter()
        try:
            self.pid = os.posix_spawnp(
                self.argv[0],
                self.argv,
                os.environ,
                file_actions=[
                    (os.POSIX_SPAWN_DUP2, server_stdin, 0),
                    (os.POSIX_SPAWN_DUP2, server_stdout, 1),
                    (os.POSIX_SPAWN_DUP2, self._stderr.fileno(), 2),
                ],
            )
        except OSError as error:
            self.__exit__(None, None, None)
            raise ServerError(f"cannot start {self.argv[0]}: {error}") from None
        finally:
            os.close(server_stdin)
            os.close(server_stdout)
        self._pidfd = os.pidfd_open(self.pid)
        os.set_blocking(self._to_server, False)
        os.set_blocking(self._from_server, False)
        self._poll = select.poll()
        self._poll.register(self._from_server, select.POLLIN)
        self._watching_output = False

    # ---------------------------------------------------------------- sending

    def send(self, data):
        """Queues raw bytes for the server and writes as much of them as the pipe takes now."""
        self._out.append(memoryview(data))
        self._write_some()

    def request(self, method, params=None, check=result_of, record=False):
        """Sends a request; `check(message)` runs on its reply and raises ServerError if it is wrong."""
        id_ = self._next_id
        self._next_id += 1
        self._pending[id_] = Pending(time.perf_counter(), check, record)
        self.send(request(id_, method, params))
        return id_

    def expect_reply(self, id_, check=result_of, record=False):
        """Registers a request sent as raw bytes (see `send`) under `id_`; the id counter skips past it."""
        self._pending[id_] = Pending(time.perf_counter(), check, record)
        self._next_id = max(self._next_id, id_ + 1)

    def notify(self, method, params=None):
        self.send(notification(method, params))

    def outstanding(self):
        return len(self._pending)

    # ---------------------------------------------------------------- waiting

    def wait_replies(self, at_most=0):
        """Runs the loop until no more than `at_most` requests wait for their reply."""
        while len(self._pending) > at_most:
            self.pump()

    def flush(self):
        while self._out:
            self.pump()

    def pump(self):
        """Waits until something happens (bytes written, bytes read) and handles it."""
        wants_output = bool(self._out)
        if wants_output != self._watching_output:
            if wants_output:
                self._poll.register(self._to_server, select.POLLOUT)
            else:
                self._poll.unregister(self._to_server)
            self._watching_output = wants_output
        events = self._poll.poll(self.timeout * 1000)
        if not events:
            raise ServerError(
                f"no progress for {self.timeout:.0f} s ({len(self._pending)} replies awaited, "
                f"{sum(len(v) for v in self._out)} bytes unwritten)"
            )
        for fd, _ in events:
            if fd == self._from_server:
                self._read_some()
            else:
                self._write_some()

    def _write_some(self):
        try:
            while self._out:
                chunk = self._out[0]
                written = os.write(self._to_server, chunk)
                if written < len(chunk):
                    self._out[0] = chunk[written:]
                    return
                self._out.popleft()
        except BlockingIOError:
            return
        except BrokenPipeError:
            raise ServerError(f"the server closed its input{self._exit_note()}") from None

    def _read_some(self):
        try:
            data = os.read(self._from_server, READ_SIZE)
        except BlockingIOError:
            return
        if not data:
            raise ServerError(f"the server closed its output{self._exit_note()}")
        now = time.perf_counter()
        try:
            bodies = self._parser.feed(data)
        except FramingError as error:
            raise ServerError(f"bad framing: {error}") from None
        for body in bodies:
            self._dispatch(body, now)

    def _dispatch(self, body, now):
        try:
            message = json.loads(body)
        except ValueError:
            raise ServerError(f"a frame that is not JSON: {body[:200]!r}") from None
        if not isinstance(message, dict):
            raise ServerError(f"a frame that is not an object: {body[:200]!r}")
        if "method" in message:
            if "id" in message:  # a request to the editor: accept it, as an editor would
                self.send(frame(json.dumps({"jsonrpc": "2.0", "id": message["id"], "result": None})))
            else:
                self.notifications[message["method"]] += 1
            return
        pending = self._pending.pop(message.get("id"), None)
        if pending is None:
            raise ServerError(f"a reply to no request in flight: {body[:200]!r}")
        if pending.record:
            self.latencies.append(now - pending.sent_at)
        pending.check(message)

    # ---------------------------------------------------------------- ending

    def rss_kib(self):
        return memory_kib(self.pid, "VmRSS")

    def peak_rss_kib(self):
        """The peak resident size: read now while the process runs, the last value read once it has ended."""
        if self.status is None:
            self.peak_kib = memory_kib(self.pid, "VmHWM")
        return self.peak_kib

    def close(self):
        """shutdown, exit, end of input; then waits for the process and collects its resource usage."""
        self.request("shutdown", check=expect_null)
        self.wait_replies()
        self.peak_rss_kib()
        self.notify("exit")
        self.flush()
        os.close(self._to_server)
        self._to_server = None
        self._reap(EXIT_GRACE)
        if self.status != 0:
            raise ServerError(f"the server ended with {self._describe_status()}{self._stderr_tail()}")

    def kill(self):
        """Ends the process by force, if it still runs, and reaps it."""
        if self.status is None and self.pid is not None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._reap(None)

    def _reap(self, grace):
        """Waits for the process to end, reading what it still writes so that it cannot block on its output."""
        deadline = None if grace is None else time.monotonic() + grace
        poll = select.poll()
        poll.register(self._pidfd, select.POLLIN)
        if self._from_server is not None:
            poll.register(self._from_server, select.POLLIN)
        while True:
            left = None if deadline is None else max(0, deadline - time.monotonic())
            events = poll.poll(None if left is None else left * 1000)
            if not events:
                try:
                    os.kill(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                deadline = None
                continue
            for fd, _ in events:
                if fd == self._from_server:
                    data = os.read(self._from_server, READ_SIZE)
                    if not data:
                        poll.unregister(self._from_server)
                    # What comes after the shutdown reply (log messages) is not checked.
            if any(fd == self._pidfd for fd, _ in events):
                _, self.status, self.rusage = os.wait4(self.pid, 0)
                return

    def _exit_note(self):
        # The output closes a moment before the process is gone; give it that moment.
        poll = select.poll()
        poll.register(self._pidfd, select.POLLIN)
        poll.poll(1000)
        try:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
        except ChildProcessError:
            return ""
        if pid == 0:
            return ""
        self.status, self.rusage = status, rusage
        return f"; it ended with {self._describe_status()}{self._stderr_tail()}"

    def _describe_status(self):
        if os.WIFSIGNALED(self.status):
            return f"signal {signal.Signals(os.WTERMSIG(self.status)).name}"
        return f"exit status {os.WEXITSTATUS(self.status)}"

    def _stderr_tail(self):
        self._stderr.seek(0, os.SEEK_END)
        size = self._stderr.tell()
        self._stderr.seek(max(0, size - 600))
        tail = self._stderr.read().decode(errors="replace").strip()
        return f"; its last words: {tail}" if tail else ""

    def cpu_seconds(self):
        return self.rusage.ru_utime + self.rusage.ru_stime

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        for fd in (self._to_server, self._from_server, self._pidfd):
            if fd is not None:
                os.close(fd)
        self._to_server = self._from_server = self._pidfd = None
        self._stderr.close()
        return False
