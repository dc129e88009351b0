"""The protocol cases of tests/cases, each played through the launcher against a real server process: the
same files that the C++ tests run in process, here over pipes, with the process's own reads and threads."""

import unittest

import transcript


class CorpusTest(unittest.TestCase):
    pass


def _add(name, text):
    def test(self):
        transcript.run(self, text)
    test.__name__ = "test_" + "".join(c if c.isalnum() else "_" for c in name)
    setattr(CorpusTest, test.__name__, test)


for _name, _text in transcript.corpus().items():
    _add(_name, _text)


if __name__ == "__main__":
    unittest.main()
