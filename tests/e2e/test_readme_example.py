"""The README's example session, run as shown: through scripts/session it gives the output the README shows;
piped in all at once it gives what the README says it gives instead."""

import json
import os
import re
import subprocess
import unittest

import transcript

README = os.path.join(transcript.SOURCE_DIR, "README.md")
SESSION = os.path.join(transcript.SOURCE_DIR, "scripts", "session")


def example():
    """The messages the README sends and the lines it shows coming out."""
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    sent = re.search(r"scripts/session <<'EOF'\n(.*?)\nEOF\n", text, re.S).group(1).splitlines()
    shown = re.search(r"What comes out[^\n]*\n\n```json\n(.*?)\n```", text, re.S).group(1).splitlines()
    return sent, shown


class ReadmeExampleTest(unittest.TestCase):
    def setUp(self):
        transcript.require_environment()

    def test_the_session_script_gives_what_the_readme_shows(self):
        sent, shown = example()
        environment = dict(os.environ, TARNU_SERVER=transcript.LAUNCHER)
        done = subprocess.run([SESSION], input="\n".join(sent) + "\n", capture_output=True, text=True,
                              env=environment, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(len(lines), len(shown), done.stdout)
        for line, expected in zip(lines, shown):
            # A line shown cut short with "..." stands for every line with the same start and end.
            head, cut, tail = expected.partition('..."')
            if cut:
                self.assertTrue(line.startswith(head) and line.endswith('"' + tail), line)
            else:
                self.assertEqual(line, expected)

    def test_piped_at_once_the_server_does_not_wait_for_initialize(self):
        sent, _ = example()
        framed = b"".join(transcript.frame(line) for line in sent)
        done = subprocess.run([transcript.LAUNCHER], input=framed, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        replies = {}
        for body in re.split(rb"Content-Length: \d+\r\n\r\n", done.stdout)[1:]:
            message = json.loads(body)
            if "id" in message:
                replies[message["id"]] = message.get("error", {}).get("message")
        self.assertEqual(replies, {1: "Canceled", 2: "Server not initialized", 3: "Server not initialized"})


if __name__ == "__main__":
    unittest.main()
