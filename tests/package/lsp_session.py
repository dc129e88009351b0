"""A small Language Server Protocol client for the tests of this folder: one server process, requests
answered in order, notifications from the server set aside."""

import json
import queue
import subprocess
import threading

REPLY_SECONDS = 30


def frame(message):
    """A JSON-RPC message with its header, as it goes over the wire."""
    body = json.dumps(dict(jsonrpc="2.0", **message)).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Session:
    def __init__(self, command, **popen):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, **popen)
        self.messages = queue.Queue()
        self.notifications = []
        self.next_id = 1
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        stream = self.process.stdout
        while True:
            length = None
            while True:
                line = stream.readline()
                if not line:
                    self.messages.put(None)
                    return
                if line == b"\r\n":
                    break
                name, _, value = line.decode("ascii").partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value)
            self.messages.put(json.loads(stream.read(length)))

    def send(self, message):
        self.process.stdin.write(frame(message))
        self.process.stdin.flush()

    def notify(self, method, params=None):
        self.send({"method": method, "params": params if params is not None else {}})

    def request(self, method, params=None):
        """The reply's result; fails the caller with the error if the server answers with one."""
        request_id = self.next_id
        self.next_id += 1
        message = {"id": request_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        while True:
            try:
                reply = self.messages.get(timeout=REPLY_SECONDS)
            except queue.Empty:
                raise AssertionError(f"no reply to {method} within {REPLY_SECONDS} s") from None
            if reply is None:
                raise AssertionError(f"the server ended before replying to {method}: {self.stderr()}")
            if "id" not in reply:
                self.notifications.append(reply)
                continue
            if reply["id"] != request_id:
                raise AssertionError(f"reply to another request: {reply}")
            if "error" in reply:
                raise AssertionError(f"{method} failed: {reply['error']}")
            return reply["result"]

    def initialize(self):
        result = self.request("initialize", {"processId": None, "rootUri": None, "capabilities": {}})
        self.notify("initialized")
        return result

    def open(self, uri, text):
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "simplicity", "version": 1, "text": text}})

    def hover(self, uri, line, character):
        """The Markdown text of the hover at a position, None where there is none."""
        result = self.request("textDocument/hover", {
            "textDocument": {"uri": uri}, "position": {"line": line, "character": character}})
        return result["contents"]["value"] if result else None

    def finish(self):
        """Shuts the server down and lets it exit; returns its exit status."""
        assert self.request("shutdown") is None
        self.notify("exit")
        self.process.stdin.close()
        return self.process.wait(timeout=REPLY_SECONDS)

    def stderr(self):
        if self.process.poll() is None:
            return "(still running)"
        return self.process.stderr.read().decode(errors="replace")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:
                pass
