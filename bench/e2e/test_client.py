"""The benchmark's own client: frames cut right however the stream is split, replies matched to requests."""

import json
import random
import sys
import textwrap
import unittest

from client import ServerError, Session, result_of
from framing import FrameParser, FramingError, frame


def feed_in_chunks(data, size):
    parser = FrameParser()
    bodies = []
    for at in range(0, len(data), size):
        bodies += parser.feed(data[at : at + size])
    return bodies, parser.pending()


class FrameParserTest(unittest.TestCase):
    STREAMS = [
        # (what arrives, the bodies expected)
        (frame('{"id":1}') + frame('{"id":2}'), [b'{"id":1}', b'{"id":2}']),
        (b"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\n\r\n{}", [b"{}"]),
        (b"content-length:   3\r\n\r\n[1]", [b"[1]"]),
        (b"Content-Length: 0\r\n\r\n" + frame("null"), [b"", b"null"]),
        # the length counts bytes, and a body may hold what looks like a header
        (frame('{"a":"\u00e9\u20ac"}') + frame("Content-Length: 9\r\n\r\n"),
         ['{"a":"\u00e9\u20ac"}'.encode(), b"Content-Length: 9\r\n\r\n"]),
    ]

    def test_bodies_whatever_the_chunk_size(self):
        for data, expected in self.STREAMS:
            for size in (1, 2, 10, 64, 1024, len(data)):
                with self.subTest(data=data[:40], size=size):
                    self.assertEqual(feed_in_chunks(data, size), (expected, 0))

    def test_an_incomplete_frame_waits(self):
        data = frame('{"id":1}') + frame('{"id":2}')[:-1]
        self.assertEqual(feed_in_chunks(data, 7), ([b'{"id":1}'], len(frame('{"id":2}')) - 1))

    def test_bad_headers_are_refused(self):
        for data in (b"Content-Type: x\r\n\r\n{}", b"Content-Length: ten\r\n\r\n", b"Content-Length 2\r\n\r\n{}",
                     b"Content-Length: -1\r\n\r\n"):
            with self.subTest(data=data), self.assertRaises(FramingError):
                FrameParser().feed(data)

    def test_a_long_random_stream(self):
        generator = random.Random(7)
        bodies = [json.dumps({"id": n, "pad": "x" * generator.randrange(5000)}).encode() for n in range(300)]
        data = b"".join(frame(body) for body in bodies)
        parser, got, at = FrameParser(), [], 0
        while at < len(data):
            step = generator.choice((1, 3, 100, 4096, 70000))
            got += parser.feed(data[at : at + step])
            at += step
        self.assertEqual(got, bodies)


# A server that answers each request with {"result": <its params>} in one-byte writes, after a notification
# and a request of its own, and ends on exit.
FAKE_SERVER = textwrap.dedent(
    """
    import json, os, sys
    sys.path.insert(0, %r)
    from framing import FrameParser, frame
    parser = FrameParser()
    def say(message):
        for byte in frame(json.dumps(message)):
            os.write(1, bytes([byte]))
    while data := os.read(0, 65536):
        for body in parser.feed(data):
            message = json.loads(body)
            if message.get("method") == "exit":
                sys.exit(0)
            if "id" in message and "method" in message:
                say({"jsonrpc": "2.0", "method": "window/logMessage", "params": {"type": 3, "message": "hi"}})
                say({"jsonrpc": "2.0", "id": "s1", "method": "window/workDoneProgress/create", "params": {}})
                say({"jsonrpc": "2.0", "id": message["id"], "result": message.get("params")})
    """
)


class SessionTest(unittest.TestCase):
    def start(self):
        import os

        here = os.path.dirname(os.path.abspath(__file__))
        return Session([sys.executable, "-c", FAKE_SERVER % here], timeout=20)

    def test_replies_are_matched_and_checked(self):
        seen = []
        with self.start() as session:
            for n in range(5):
                session.request("echo", {"n": n}, lambda message: seen.append(result_of(message)["n"]), record=True)
            session.wait_replies()
            session.request("shutdown", None)  # the fake answers null: the params it did not get
            session.wait_replies()
            session.notify("exit")
            session.flush()
        self.assertEqual(seen, [0, 1, 2, 3, 4])
        self.assertEqual(len(session.latencies), 5)
        self.assertEqual(session.notifications["window/logMessage"], 6)

    def test_a_failed_check_stops_the_wait(self):
        def refuse(message):
            raise ServerError("wrong")

        with self.start() as session:
            session.request("echo", {}, refuse)
            with self.assertRaisesRegex(ServerError, "wrong"):
                session.wait_replies()

    def test_close_collects_the_exit_and_its_usage(self):
        with self.start() as session:
            session.close()
        self.assertEqual(session.status, 0)
        self.assertGreater(session.peak_rss_kib(), 0)


if __name__ == "__main__":
    unittest.main()
