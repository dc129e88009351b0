"""The servers compared: Tarnu, and the two yardsticks kept in the shared folder next to the repository.

The shared folder is read-only: the peer is copied into the build tree and its packages installed there, the
limit compiled there. A yardstick that cannot be found or prepared is left out with a message, and the run goes
on with the others.

On request (`--servers ...,store`) a third one: the limit compiled to keep every body whole in its buffer
instead of reading a large notification through and dropping it. It decodes nothing, and answers the hover
with its canned page; what it costs beyond the limit is what storing a document's bytes costs on this
machine (the memory the kernel must hand over for them), which no server that keeps the text escapes.
"""

import dataclasses
import os
import pathlib
import shutil
import subprocess
import sys


@dataclasses.dataclass
class Server:
    name: str
    argv: list
    strict: bool = False  # Tarnu's own answers are known exactly: its hover titles and errors are checked too


def log(text):
    print(text, file=sys.stderr, flush=True)


def find_yardsticks(root, given=None):
    """The yardsticks folder: the option, $TARNU_YARDSTICKS, or ../shared/yardsticks beside the checkout (or
    beside the main checkout when this is a linked worktree)."""
    candidates = []
    if given:
        candidates.append(pathlib.Path(given))
    elif os.environ.get("TARNU_YARDSTICKS"):
        candidates.append(pathlib.Path(os.environ["TARNU_YARDSTICKS"]))
    else:
        candidates.append(root.parent / "shared" / "yardsticks")
        try:
            common = subprocess.run(
                ["git", "-C", str(root), "rev-parse", "--path-format=absolute", "--git-common-dir"],
                capture_output=True, text=True, check=True,
            ).stdout.strip()
            candidates.append(pathlib.Path(common).parent.parent / "shared" / "yardsticks")
        except (OSError, subprocess.CalledProcessError):
            pass
    for candidate in candidates:
        if candidate.is_dir():
            return candidate.resolve()
    log(f"yardsticks not found (looked in: {', '.join(map(str, candidates))}); "
        "set TARNU_YARDSTICKS or pass --yardsticks DIR")
    return None


def _sync_files(source, destination):
    """Copies the files at the top of `source` that differ into `destination`, writable whatever their mode."""
    destination.mkdir(parents=True, exist_ok=True)
    for entry in source.iterdir():
        if not entry.is_file():
            continue
        target = destination / entry.name
        if not target.exists() or target.read_bytes() != entry.read_bytes():
            shutil.copyfile(entry, target)


def prepare_peer(yardsticks, build):
    source = yardsticks / "peer-node"
    if not (source / "server.js").is_file():
        log(f"peer skipped: {source}/server.js not found")
        return None
    node, npm = shutil.which("node"), shutil.which("npm")
    if not node or not npm:
        log("peer skipped: node and npm are needed to run it")
        return None
    work = build / "yardsticks" / "peer-node"
    _sync_files(source, work)
    lock = (work / "package-lock.json").read_bytes()
    stamp = work / "node_modules" / ".installed-from-lock"
    if not stamp.is_file() or stamp.read_bytes() != lock:
        log(f"peer: npm ci in {work}")
        with open(work / "npm.log", "wb") as output:
            done = subprocess.run([npm, "ci", "--no-audit", "--no-fund"], cwd=work, stdout=output, stderr=output)
        if done.returncode != 0:
            log(f"peer skipped: npm ci failed (see {work}/npm.log)")
            return None
        stamp.write_bytes(lock)
    return Server("peer", [node, str(work / "server.js"), "--stdio"])


# The limit's threshold for reading a large notification through unstored, and what the store variant puts
# there instead: a size no body reaches.
SKIP_DEFINE = "#define SKIP_AT (1u << 20)"
NEVER_SKIP_DEFINE = "#define SKIP_AT (~0u)"


def prepare_limit(yardsticks, build, name="limit"):
    source = yardsticks / "limit" / "echo.c"
    if not source.is_file():
        log(f"{name} skipped: {source} not found")
        return None
    compiler = shutil.which("cc")
    if not compiler:
        log(f"{name} skipped: no C compiler (cc)")
        return None
    program = build / "yardsticks" / name
    program.parent.mkdir(parents=True, exist_ok=True)
    if not program.is_file() or program.stat().st_mtime < source.stat().st_mtime:
        if name == "store":
            text = source.read_text()
            if SKIP_DEFINE not in text:
                log(f"store skipped: {source} has no line {SKIP_DEFINE!r} to change")
                return None
            source = program.with_suffix(".c")
            source.write_text(text.replace(SKIP_DEFINE, NEVER_SKIP_DEFINE))
        done = subprocess.run([compiler, "-O2", "-o", str(program), str(source)], capture_output=True, text=True)
        if done.returncode != 0:
            log(f"{name} skipped: it does not compile:\n{done.stderr}")
            return None
    return Server(name, [str(program)])


def prepare(root, build, tarnu_argv, yardsticks_dir, wanted):
    """The servers to run, in the order of `wanted`, leaving out (with a message) those that are not available."""
    servers = []
    yardsticks = None
    if {"peer", "limit", "store"} & set(wanted):
        yardsticks = find_yardsticks(root, yardsticks_dir)
        if yardsticks:
            log(f"yardsticks: {yardsticks}")
    for name in wanted:
        if name == "tarnu":
            if not shutil.which(tarnu_argv[0]):
                log(f"tarnu skipped: {tarnu_argv[0]} not found (build it, or pass --tarnu CMD)")
                continue
            servers.append(Server("tarnu", tarnu_argv, strict=True))
        elif name == "peer" and yardsticks:
            server = prepare_peer(yardsticks, build)
            if server:
                servers.append(server)
        elif name in ("limit", "store") and yardsticks:
            server = prepare_limit(yardsticks, build, name)
            if server:
                servers.append(server)
        elif name not in ("tarnu", "peer", "limit", "store"):
            raise SystemExit(f"unknown server {name!r} (tarnu, peer, limit, store)")
    return servers
