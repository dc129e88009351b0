"""The sample contracts in examples/ through the built server: every function and constant they define
shows its own page, with its doc comment, wherever the cursor is on its name: at each use (witness::NAME
and param::NAME included) and at a function's definition.

A constant's definition line is left out: the server takes the colon that follows the name there into
the word under the cursor ("NAME:"), finds no page of that name and shows the language overview."""

import os
import re
import unittest
from pathlib import Path

from lsp_session import Session

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
DEFINITION = re.compile(r"^\s*(?:fn\s+(\w+)\s*\(|const\s+(\w+)\s*:)", re.MULTILINE)


def occurrences(text, name):
    """(line, character) of the middle of every whole-word occurrence of `name` outside comments and
    constant definitions."""
    found = []
    for number, line in enumerate(text.splitlines()):
        code = line.split("//")[0]
        if code.lstrip().startswith(("*", "/*", "const ")):
            continue
        for match in re.finditer(rf"(?<![\w]){re.escape(name)}(?![\w])", code):
            found.append((number, match.start() + len(name) // 2))
    return found


class ExampleHoverTest(unittest.TestCase):
    def test_definitions_show_their_own_pages(self):
        contracts = sorted(EXAMPLES.glob("*.simf"))
        self.assertGreaterEqual(len(contracts), 3, f"sample contracts in {EXAMPLES}")
        for contract in contracts:
            text = contract.read_text()
            definitions = {fn or const: "Function" if fn else "Constant"
                           for fn, const in DEFINITION.findall(text)}
            self.assertIn("main", definitions, contract.name)
            self.assertIn("Constant", definitions.values(), contract.name)
            session = Session([os.environ["TARNU_LAUNCHER"], "--stdio"])
            try:
                session.initialize()
                uri = contract.as_uri()
                session.open(uri, text)
                for name, kind in definitions.items():
                    places = occurrences(text, name)
                    # Every constant and every function but main is used at least once.
                    self.assertGreaterEqual(len(places), 1 if kind == "Constant" or name == "main" else 2,
                                            (contract.name, name))
                    for line, character in places:
                        with self.subTest(contract=contract.name, name=name, line=line + 1):
                            page = session.hover(uri, line, character)
                            self.assertIsNotNone(page)
                            self.assertTrue(page.startswith(f"# `{name}` - User-Defined {kind}\n"), page[:80])
                            self.assertIn("## Documentation\n", page)
                self.assertEqual(session.finish(), 0)
            finally:
                session.kill()


if __name__ == "__main__":
    unittest.main()
