"""Content-Length framing for the benchmark's client: building frames and cutting them out of a byte stream.

The parser is fed whatever a read returned, however the stream was split, and hands back whole bodies. A burst
of replies that arrives in one read costs one slice per body and a single compaction of the buffer, not a copy
of the tail per frame.
"""

import json

HEADER_END = b"\r\n\r\n"


class FramingError(Exception):
    pass


def frame(body):
    if isinstance(body, str):
        body = body.encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def request(id_, method, params=None):
    message = {"jsonrpc": "2.0", "id": id_, "method": method}
    if params is not None:
        message["params"] = params
    return frame(json.dumps(message, separators=(",", ":")))


def notification(method, params=None):
    message = {"jsonrpc": "2.0", "method": method}
    if params is not None:
        message["params"] = params
    return frame(json.dumps(message, separators=(",", ":")))


def _content_length(header):
    length = None
    for line in header.split(b"\r\n"):
        name, colon, value = line.partition(b":")
        if not colon:
            raise FramingError(f"header line without a colon: {line[:80]!r}")
        if name.strip().lower() == b"content-length":
            try:
                length = int(value.strip())
            except ValueError:
                raise FramingError(f"Content-Length is not a number: {value[:40]!r}") from None
            if length < 0:
                raise FramingError(f"negative Content-Length: {length}")
    if length is None:
        raise FramingError(f"header without Content-Length: {header[:200]!r}")
    return length


class FrameParser:
    def __init__(self):
        self._buffer = bytearray()
        self._body_length = None  # of the frame whose header has been read, while its body is incomplete
        self._header_length = 0  # of that header, already cut off the buffer

    def feed(self, data):
        """Appends `data` and returns the bodies of the frames it completes, in order."""
        buffer = self._buffer
        buffer += data
        bodies = []
        start = 0
        while True:
            if self._body_length is None:
                end = buffer.find(HEADER_END, start)
                if end < 0:
                    break
                self._body_length = _content_length(bytes(buffer[start:end]))
                self._header_length = end + len(HEADER_END) - start
                start = end + len(HEADER_END)
            if len(buffer) - start < self._body_length:
                break
            bodies.append(bytes(buffer[start : start + self._body_length]))
            start += self._body_length
            self._body_length = None
            self._header_length = 0
        if start:
            del buffer[:start]
        return bodies

    def pending(self):
        """Bytes received that do not yet make a whole frame."""
        return self._header_length + len(self._buffer)
