"""The wheel as a user gets it: built by scripts/package from the built module, checked against its own
RECORD, installed offline into a fresh virtual environment over an older version, run from an unrelated
folder, and uninstalled without a trace."""

import base64
import hashlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

from lsp_session import Session, frame

ROOT = Path(__file__).resolve().parents[2]
PYTHON = os.environ.get("TARNU_PYTHON", sys.executable)
MODULE = os.environ["TARNU_MODULE"]
CONTRACT = "mod param {\n    /// The digest to match.\n    const EXPECTED: u256 = 0x01;\n}\n\nfn main() {\n    let x: u256 = param::EXPECTED;\n}\n"


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **options)


def files_under(folder):
    return {str(path.relative_to(folder)) for path in Path(folder).rglob("*")}


class WheelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="tarnu-wheel-")
        cls.addClassCleanup(cls.work.cleanup)
        work = Path(cls.work.name)

        def package(out, *extra):
            done = run([ROOT / "scripts/package", "--module", MODULE, "--out", work / out, *extra])
            assert done.returncode == 0, done.stderr
            return Path(done.stdout.strip().splitlines()[-1])

        cls.wheel = package("dist")
        cls.older = package("older", "--version", "0.0.9")

    def setUp(self):
        # Nothing of the caller's Python setting reaches pip or the server, and the server runs elsewhere.
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("PYTHON", "PIP_", "VIRTUAL_ENV", "TARNU_"))}
        self.env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
        self.elsewhere = tempfile.TemporaryDirectory(prefix="tarnu-elsewhere-")
        self.addCleanup(self.elsewhere.cleanup)

    def test_contents_match_the_record_and_the_tags(self):
        self.assertRegex(self.wheel.name, r"^tarnu-\d+\.\d+\.\d+-cp313-cp313-linux_x86_64\.whl$")
        version = self.wheel.name.split("-")[1]
        info = f"tarnu-{version}.dist-info"
        with zipfile.ZipFile(self.wheel) as wheel:
            names = set(wheel.namelist())
            self.assertEqual(names, {"tarnu.cpython-313-x86_64-linux-gnu.so", "tarnu_lsp.py", f"{info}/METADATA",
                                     f"{info}/WHEEL", f"{info}/entry_points.txt", f"{info}/top_level.txt",
                                     f"{info}/RECORD"})
            record = wheel.read(f"{info}/RECORD").decode().splitlines()
            self.assertEqual(sorted(line.split(",")[0] for line in record), sorted(names))
            for line in record:
                name, digest, size = line.split(",")
                if name.endswith("/RECORD"):
                    self.assertEqual((digest, size), ("", ""))
                    continue
                data = wheel.read(name)
                expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
                self.assertEqual((digest, int(size)), (f"sha256={expected}", len(data)), name)
            metadata = wheel.read(f"{info}/METADATA").decode()
            tags = wheel.read(f"{info}/WHEEL").decode()
            entry_points = wheel.read(f"{info}/entry_points.txt").decode()
            launcher = wheel.read("tarnu_lsp.py").decode()
        for field in ("Metadata-Version: 2.1", "Name: tarnu", f"Version: {version}",
                      "Requires-Python: >=3.13,<3.14", "libicu72"):
            self.assertIn(field, metadata)
        self.assertRegex(metadata, r"(?m)^Summary: \S")
        self.assertIn("Root-Is-Purelib: false\n", tags)
        self.assertIn("Tag: cp313-cp313-linux_x86_64\n", tags)
        self.assertRegex(entry_points, r"\[console_scripts\]\ntarnu-lsp = tarnu_lsp:run\n")
        self.assertNotIn(str(ROOT), launcher)
        self.assertNotIn("@", launcher)

    def test_install_serve_and_uninstall(self):
        venv = Path(self.elsewhere.name) / "venv"
        made = run([PYTHON, "-m", "venv", venv], env=self.env)
        self.assertEqual(made.returncode, 0, made.stderr)
        python = venv / "bin/python"
        before = files_under(venv)

        def pip(*arguments):
            done = run([python, "-m", "pip", "--isolated", *arguments], env=self.env, cwd=self.elsewhere.name)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            return done.stdout

        pip("install", "--no-index", self.older)
        pip("install", "--no-index", self.wheel)
        version = self.wheel.name.split("-")[1]
        self.assertIn(f"Version: {version}\n", pip("show", "tarnu"))
        site = next(venv.glob("lib/python3.13/site-packages"))
        self.assertEqual(sorted(path.name for path in site.glob("tarnu-*.dist-info")), [f"tarnu-{version}.dist-info"])

        where = run([python, "-c", "import tarnu, tarnu_lsp; print(tarnu.__file__); print(tarnu_lsp.__file__)"],
                    env=self.env, cwd=self.elsewhere.name)
        for path in where.stdout.split():
            self.assertTrue(Path(path).is_relative_to(site), path)

        launcher = venv / "bin/tarnu-lsp"
        shown = run([launcher, "--version"], env=self.env, cwd=self.elsewhere.name)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertRegex(shown.stdout, rf"^Tarnu Language Server v{re.escape(version)}\b")
        self.assertIn("usage: tarnu-lsp", run([launcher, "--help"], env=self.env).stdout)

        session = Session([launcher, "--stdio", "--clientProcessId=1"], env=self.env, cwd=self.elsewhere.name)
        try:
            reply = session.initialize()
            self.assertTrue(reply["capabilities"]["hoverProvider"])
            self.assertEqual(reply["serverInfo"]["name"], "Tarnu Language Server")
            uri = "file:///tmp/installed.simf"
            session.open(uri, CONTRACT)
            self.assertTrue(session.hover(uri, 6, 11).startswith("# `u256` - "))
            self.assertTrue(session.hover(uri, 6, 28).startswith("# `EXPECTED` - User-Defined Constant\n"))
            self.assertEqual(session.finish(), 0, session.stderr())
        finally:
            session.kill()

        # Ctrl-C in a terminal: the connection ends, then the program, with the shell's status and no trace.
        interrupted = subprocess.Popen([launcher], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=self.env, cwd=self.elsewhere.name)
        try:
            interrupted.stdin.write(frame({"id": 1, "method": "initialize", "params": {"capabilities": {}}}))
            interrupted.stdin.flush()
            interrupted.stdout.readline()  # the reply's header: the server is up
            interrupted.send_signal(signal.SIGINT)
            _, errors = interrupted.communicate(timeout=30)
        finally:
            interrupted.kill()
        self.assertEqual((interrupted.returncode, errors.decode()), (130, ""))

        pip("uninstall", "-y", "tarnu")
        self.assertEqual(files_under(venv) - before, set())
        self.assertEqual(before - files_under(venv), set())


if __name__ == "__main__":
    unittest.main()
