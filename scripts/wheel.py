"""Builds the wheel of Tarnu from a built module: the module, the launcher as a Python module with a
console script, and the metadata that pip reads. Run by scripts/package; needs nothing beyond the standard
library.

    wheel.py --module PATH --launcher launcher/tarnu-lsp.in --out DIR [--version X.Y.Z]
"""

import argparse
import base64
import hashlib
import re
import subprocess
import sys
import zipfile
from pathlib import Path

NAME = "tarnu"
LAUNCHER_MODULE = "tarnu_lsp"
PYTHON_TAG = "cp313"
PLATFORM_TAG = "linux_x86_64"
EXTENSION_SUFFIX = ".cpython-313-x86_64-linux-gnu.so"
# Every entry gets the same time stamp, so that the same inputs give the same wheel byte for byte.
TIMESTAMP = (1980, 1, 1, 0, 0, 0)

SUMMARY = "Language server for the Simplicity smart-contract language"

DESCRIPTION = """\
# Tarnu

A language server for the Simplicity smart-contract language: hover pages for the document's own
functions and constants and for the language's keywords, types and jets, and completion. It speaks the
Language Server Protocol on standard input and output; point your editor at the `tarnu-lsp` command that
this package installs, for files ending in `.simf`.

The server is a CPython 3.13 extension module written in C++ for x86-64 Linux. It links the system's
ICU 72 dynamically, as it is built on Debian 12: `libicuuc.so.72` from the `libicu72` package must be
installed (`apt install libicu72`), and the C++ runtime (`libstdc++6`) comes from the system too.
"""

MODULE_DIR_LINE = 'MODULE_DIR = "@PROJECT_BINARY_DIR@/python"'


def installed_launcher(template: str) -> str:
    """The build's launcher template as a module that imports `tarnu` from where pip put it."""
    lines = template.splitlines(keepends=True)
    # The shebang and the comment on its options belong to the build's launcher only: pip writes the
    # console script that starts this module.
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    text = "".join(lines)
    if text.count(MODULE_DIR_LINE) != 1:
        sys.exit(f"wheel.py: the launcher template no longer has the line {MODULE_DIR_LINE!r}")
    text = text.replace(MODULE_DIR_LINE, "MODULE_DIR = None")
    if leftover := re.search(r"@[A-Za-z_]+@", text):
        sys.exit(f"wheel.py: unreplaced {leftover.group(0)} in the launcher template")
    compile(text, LAUNCHER_MODULE + ".py", "exec")
    return text


def module_version(module: Path) -> str:
    """The version that the module reports in get_server_info(), e.g. "Tarnu Language Server v0.1.1 - ..."."""
    probe = "import sys; sys.path.insert(0, sys.argv[1]); import tarnu; print(tarnu.get_server_info())"
    info = subprocess.run([sys.executable, "-I", "-S", "-c", probe, str(module.parent)],
                          capture_output=True, text=True, check=True).stdout
    found = re.search(r"\bv(\d+(?:\.\d+)+)\b", info)
    if not found:
        sys.exit(f"wheel.py: no version in the module's identification {info.strip()!r}")
    return found.group(1)


def record_hash(data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return f"sha256={digest}"


def build(module: Path, launcher_template: Path, out: Path, version: str) -> Path:
    dist_info = f"{NAME}-{version}.dist-info"
    metadata = "\n".join([
        "Metadata-Version: 2.1",
        f"Name: {NAME}",
        f"Version: {version}",
        f"Summary: {SUMMARY}",
        "Requires-Python: >=3.13,<3.14",
        "Classifier: Programming Language :: C++",
        "Classifier: Programming Language :: Python :: 3.13",
        "Classifier: Operating System :: POSIX :: Linux",
        "Classifier: Topic :: Text Editors :: Integrated Development Environments (IDE)",
        "Description-Content-Type: text/markdown",
        "",
        DESCRIPTION,
    ])
    wheel = "\n".join([
        "Wheel-Version: 1.0",
        "Generator: tarnu scripts/wheel.py",
        "Root-Is-Purelib: false",
        f"Tag: {PYTHON_TAG}-{PYTHON_TAG}-{PLATFORM_TAG}",
        "",
    ])
    entry_points = f"[console_scripts]\ntarnu-lsp = {LAUNCHER_MODULE}:run\n"

    # (name in the wheel, content, Unix mode)
    files = [
        (NAME + EXTENSION_SUFFIX, module.read_bytes(), 0o755),
        (LAUNCHER_MODULE + ".py", installed_launcher(launcher_template.read_text()).encode(), 0o644),
        (f"{dist_info}/METADATA", metadata.encode(), 0o644),
        (f"{dist_info}/WHEEL", wheel.encode(), 0o644),
        (f"{dist_info}/entry_points.txt", entry_points.encode(), 0o644),
        (f"{dist_info}/top_level.txt", f"{NAME}\n{LAUNCHER_MODULE}\n".encode(), 0o644),
    ]
    record = "".join(f"{name},{record_hash(data)},{len(data)}\n" for name, data, _ in files)
    record += f"{dist_info}/RECORD,,\n"
    files.append((f"{dist_info}/RECORD", record.encode(), 0o644))

    out.mkdir(parents=True, exist_ok=True)
    path = out / f"{NAME}-{version}-{PYTHON_TAG}-{PYTHON_TAG}-{PLATFORM_TAG}.whl"
    partial = path.with_suffix(".whl.part")
    with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        for name, data, mode in files:
            entry = zipfile.ZipInfo(name, date_time=TIMESTAMP)
            entry.external_attr = (0o100000 | mode) << 16  # a regular file with these permissions
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data)
    partial.replace(path)
    return path


def main():
    parser = argparse.ArgumentParser(description="Builds the wheel of Tarnu from a built module.")
    parser.add_argument("--module", type=Path, required=True, help="the built tarnu" + EXTENSION_SUFFIX)
    parser.add_argument("--launcher", type=Path, required=True, help="launcher/tarnu-lsp.in")
    parser.add_argument("--out", type=Path, required=True, help="the folder to write the wheel into")
    parser.add_argument("--version", help="the version to give the wheel (default: the module's own)")
    args = parser.parse_args()
    if args.module.name != NAME + EXTENSION_SUFFIX:
        sys.exit(f"wheel.py: {args.module} is not a module named {NAME}{EXTENSION_SUFFIX}")
    version = args.version or module_version(args.module)
    print(build(args.module.resolve(), args.launcher, args.out, version))


if __name__ == "__main__":
    main()
