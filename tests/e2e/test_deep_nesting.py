"""Messages nested 100,000 levels deep, through the launcher: parsing, refusing and releasing them must not
depend on the depth, whatever the stack of the process that the editor started."""

import unittest

import transcript
from transcript import HANDSHAKE


class DeepNestingTest(unittest.TestCase):
    DEPTH = 100_000

    def test_deeply_nested_params(self):
        arrays = "[" * self.DEPTH + "]" * self.DEPTH
        objects = '{"a":' * self.DEPTH + "{}" + "}" * self.DEPTH
        # Members in another order than the reply sorts them into, spaced out.
        unsorted = '{"b":0, "a":' * self.DEPTH + "[ ]" + "}" * self.DEPTH
        shutdown_refused = '{"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid request"},"id":3}'
        rows = [
            # Initialized: refused, and the params come back in the error message, nesting and all; the
            # connection is shut down all the same.
            ("arrays after initialize", HANDSHAKE, "shutdown", arrays,
             '{"jsonrpc":"2.0","error":{"code":-32602,"message":"Unexpected params: ' + arrays + '"},"id":2}',
             shutdown_refused),
            ("objects after initialize", HANDSHAKE, "shutdown", unsorted,
             '{"jsonrpc":"2.0","error":{"code":-32602,"message":"Unexpected params: '
             + ('{"a":' * self.DEPTH + "[]" + ',"b":0}' * self.DEPTH).replace('"', '\\"') + '"},"id":2}',
             shutdown_refused),
            # A structure expected and an array sent: told from its kind alone.
            ("arrays as hover params", HANDSHAKE, "textDocument/hover", arrays,
             '{"jsonrpc":"2.0","error":{"code":-32602,"message":"params: expected an object, found an array"},"id":2}',
             '{"jsonrpc":"2.0","result":null,"id":3}'),
            # Uninitialized: refused before the params are looked at, but they were parsed and must be released.
            ("objects before initialize", "", "shutdown", objects,
             '{"jsonrpc":"2.0","error":{"code":-32002,"message":"Server not initialized"},"id":2}',
             '{"jsonrpc":"2.0","error":{"code":-32002,"message":"Server not initialized"},"id":3}'),
        ]
        for name, before, method, params, reply, next_reply in rows:
            with self.subTest(name):
                server = transcript.start(self)
                transcript.play(self, server, before)
                server.send('{"jsonrpc":"2.0","id":2,"method":"' + method + '","params":' + params + "}")
                server.expect(reply, timeout=120)
                server.send('{"jsonrpc":"2.0","id":3,"method":"shutdown"}')
                server.expect(next_reply)
                transcript.finish(self, server)


if __name__ == "__main__":
    unittest.main()
