"""The launcher as editors start it: its command line, and the standard streams it may be handed."""

import fcntl
import os
import pty
import select
import subprocess
import sys
import tempfile
import time
import tty
import unittest

import transcript
from transcript import HANDSHAKE, INITIALIZE_RESULT

transcript.require_environment()
LAUNCHER = transcript.LAUNCHER


def launch(*arguments, stdin=subprocess.DEVNULL, timeout=60):
    return subprocess.run([LAUNCHER, *arguments], stdin=stdin, capture_output=True, timeout=timeout)


class CommandLineTest(unittest.TestCase):
    def test_version_prints_the_identification_text(self):
        sys.path.insert(0, transcript.MODULE_DIR)
        import tarnu
        done = launch("--version")
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, tarnu.get_server_info().encode() + b"\n", b""))

    def test_help_says_how_to_connect_and_does_not_serve(self):
        # stdin stays open: a launcher that started serving would not end.
        with subprocess.Popen([LAUNCHER, "--help"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as process:
            try:
                self.assertEqual(process.wait(timeout=60), 0)
            finally:
                process.kill()
                process.stdin.close()
            out, err = process.stdout.read(), process.stderr.read()
        self.assertEqual(err, b"")
        self.assertIn(b"--stdio", out)
        self.assertIn(b".simf", out)

    def test_editor_added_options_do_not_change_the_server(self):
        for argv in ([], ["--stdio"], ["--stdio", "--clientProcessId=4242"], ["--clientProcessId", "4242", "--stdio"],
                     ["--log-level=debug", "whatever"], ["--socket=5007"], ["-h"], ["-V"]):
            with self.subTest(argv=argv):
                transcript.run(self, HANDSHAKE, argv=[LAUNCHER, *argv])


class StreamsTest(unittest.TestCase):
    def test_input_already_at_its_end(self):
        with tempfile.TemporaryFile() as empty:
            for name, stdin in [("/dev/null", subprocess.DEVNULL), ("empty file", empty)]:
                with self.subTest(name):
                    done = launch("--stdio", stdin=stdin)
                    self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))

    def test_input_from_a_regular_file(self):
        # A regular file cannot be polled for readiness; it must be read all the same. Both messages are in
        # the first read, so the hover is dispatched before the initialize reply exists.
        messages = [
            '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"processId":null,"rootUri":null,"capabilities":{}}}',
            '{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":'
            '{"textDocument":{"uri":"file:///a.simf"},"position":{"line":0,"character":0}}}',
        ]
        with tempfile.TemporaryFile() as source:
            source.write(b"".join(transcript.frame(message) for message in messages))
            source.seek(0)
            server = transcript.start(self, stdin=source)
        server.expect('{"jsonrpc":"2.0","result":%s,"id":1}' % INITIALIZE_RESULT,
                      '{"jsonrpc":"2.0","error":{"code":-32002,"message":"Server not initialized"},"id":2}')
        transcript.finish(self, server)

    def test_reader_closing_stdout_early(self):
        # An editor that dies leaves the server writing into a pipe that nobody reads; it must wind down quietly.
        initialize = transcript.frame('{"jsonrpc":"2.0","id":1,"method":"initialize","params":'
                                      '{"processId":null,"rootUri":null,"capabilities":{}}}')
        completions = b"".join(transcript.frame(
            '{"jsonrpc":"2.0","id":%d,"method":"textDocument/completion","params":'
            '{"textDocument":{"uri":"file:///a.simf"},"position":{"line":0,"character":0}}}' % id)
            for id in range(2, 500))
        for after_first_reply in (False, True):
            with self.subTest(after_first_reply=after_first_reply):
                read_end, write_end = os.pipe()
                process = subprocess.Popen([LAUNCHER, "--stdio"], stdin=subprocess.PIPE, stdout=write_end,
                                           stderr=subprocess.PIPE)
                self.addCleanup(process.kill)
                os.close(write_end)
                if after_first_reply:
                    process.stdin.write(initialize)
                    process.stdin.flush()
                    self.assertIn(b'"id":1}', read_frame(read_end))
                os.close(read_end)
                _, err = process.communicate(completions, timeout=60)
                self.assertEqual(process.returncode, 0, "exit status")
                self.assertEqual(err, b"", "the server wrote to stderr")


INITIALIZE = ('{"jsonrpc":"2.0","id":1,"method":"initialize","params":'
              '{"processId":null,"rootUri":null,"capabilities":{}}}')


class EndOfSessionTest(unittest.TestCase):
    def test_exit_ends_the_process_while_the_editor_keeps_the_pipe_open(self):
        # As an editor stops a server: shutdown, exit, and the pipe stays open until the editor itself quits.
        server = transcript.start(self, [LAUNCHER, "--stdio"])
        transcript.play(self, server, HANDSHAKE + """
            -> {"jsonrpc":"2.0","id":2,"method":"shutdown"}
            <- {"jsonrpc":"2.0","result":null,"id":2}
            -> {"jsonrpc":"2.0","method":"exit"}
        """)
        self.assertEqual(server.expect_end(timeout=2), 0)
        self.assertEqual(server.stderr(), b"")

    def test_messages_after_exit_in_the_same_read_are_not_answered(self):
        server = transcript.start(self, [LAUNCHER])
        server.write(transcript.frame(INITIALIZE) + transcript.frame('{"jsonrpc":"2.0","method":"exit"}') +
                     transcript.frame('{"jsonrpc":"2.0","id":2,"method":"shutdown"}'))
        # The initialize still running at exit is cancelled; the shutdown behind exit is never read.
        server.expect('{"jsonrpc":"2.0","error":{"code":-32800,"message":"Canceled"},"id":1}')
        self.assertEqual(server.expect_end(timeout=2), 0)


class ClosedStandardStreamsTest(unittest.TestCase):
    def run_with_closed(self, fd, stdin=subprocess.DEVNULL):
        # close_fds does not touch 0-2, so the child closes its own before it becomes the launcher.
        return subprocess.run([LAUNCHER], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              preexec_fn=lambda: os.close(fd), timeout=10)

    def test_closed_input_is_an_input_at_its_end(self):
        # Held open by nobody, the pipe below would never end: the server must not wait on a descriptor of its own.
        done = self.run_with_closed(0)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))

    def test_closed_output_ends_the_run_at_the_first_reply(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, write_end)
        os.write(write_end, transcript.frame(INITIALIZE))
        started = time.monotonic()
        done = self.run_with_closed(1, stdin=read_end)
        os.close(read_end)
        self.assertEqual(done.returncode, 0)
        self.assertLess(time.monotonic() - started, 10)

    def test_closed_error_stream_changes_nothing(self):
        with tempfile.TemporaryFile() as source:
            source.write(transcript.frame(INITIALIZE))
            source.seek(0)
            done = self.run_with_closed(2, stdin=source)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b'"serverInfo"', done.stdout)


class InterruptTest(unittest.TestCase):
    def test_ctrl_c_takes_effect_when_the_input_ends(self):
        pid, terminal = pty.fork()
        if pid == 0:
            os.execv(LAUNCHER, [LAUNCHER])
        self.addCleanup(os.close, terminal)
        output = b""

        def read_until_quiet(seconds):
            nonlocal output
            while select.select([terminal], [], [], seconds)[0]:
                try:
                    chunk = os.read(terminal, 4096)
                except OSError:  # the terminal's other side has gone
                    return
                if not chunk:
                    return
                output += chunk

        time.sleep(0.5)
        os.write(terminal, b"\x03")  # Ctrl-C: SIGINT to the launcher
        read_until_quiet(0.5)
        self.assertEqual(os.waitpid(pid, os.WNOHANG), (0, 0), "the interrupt ended the run at once")
        os.write(terminal, b"\x04")  # Ctrl-D: the end of the input
        read_until_quiet(5)
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 130)
        self.assertNotIn(b"Traceback", output)
        self.assertNotIn(b"KeyboardInterrupt", output)


class TerminalTest(unittest.TestCase):
    def test_a_terminal_is_never_made_non_blocking(self):
        # O_NONBLOCK belongs to the terminal's open file, which a shell shares: a server killed while running
        # must not leave it set there. Started on the terminal as a shell starts it, and killed while waiting
        # for input on it.
        master, terminal = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, terminal)
        tty.setraw(terminal)  # frames pass unchanged: no echo, no line editing, no CR-LF translation
        server = subprocess.Popen([LAUNCHER], stdin=terminal, stdout=terminal, stderr=subprocess.DEVNULL)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        os.write(master, transcript.frame(INITIALIZE))
        self.assertIn(b'"serverInfo"', read_frame(master))
        self.assertFalse(fcntl.fcntl(terminal, fcntl.F_GETFL) & os.O_NONBLOCK, "non-blocking while it runs")
        server.kill()
        server.wait()
        self.assertFalse(fcntl.fcntl(terminal, fcntl.F_GETFL) & os.O_NONBLOCK, "non-blocking after it was killed")


def read_frame(fd, timeout=transcript.TIMEOUT):
    deadline = time.monotonic() + timeout

    def read(size):
        if not select.select([fd], [], [], max(0.0, deadline - time.monotonic()))[0]:
            raise AssertionError(f"no reply within {timeout:g} s")
        chunk = os.read(fd, size)
        if not chunk:
            raise AssertionError("the output ended inside a frame")
        return chunk

    data = b""
    while b"\r\n\r\n" not in data:
        data += read(1)
    length = int(data.split(b"Content-Length: ")[1].split(b"\r\n")[0])
    body = b""
    while len(body) < length:
        body += read(length - len(body))
    return body


if __name__ == "__main__":
    unittest.main()
