"""The scenarios: what an editor makes a server do, each run against one server in a fresh process.

A scenario returns its figures as a dict keyed like its `metrics`. CPU time is what the kernel accounted to
the server process when it ended (user + system, all its threads); peak memory is its high-water mark. To
leave out the cost of starting and of opening the document, each CPU figure is the difference between a
session that does the work and one that does everything else the same way without it. Every reply is
checked; a wrong one raises ServerError.
"""

import collections
import dataclasses
import functools
import json
import os
import statistics
import sys
import time

import fixtures
from client import ServerError, Session, result_of
from framing import notification, request

URI = "file:///home/dev/escrow/src/escrow.simf"
COMPLETION_ITEMS = 73
MIB = 1 << 20

Metric = collections.namedtuple("Metric", "key label")


@dataclasses.dataclass
class Plan:
    completions: int
    hovers: int
    large_hovers: int
    keystrokes: int
    startups: int
    timeout: float


FULL = dict(completions=5000, hovers=5000, large_hovers=500, keystrokes=500, startups=10)
QUICK = dict(completions=1000, hovers=1000, large_hovers=100, keystrokes=100, startups=3)


# ------------------------------------------------------------------------------------------- checks


def check_initialize(message):
    result = result_of(message)
    if not isinstance(result, dict) or not isinstance(result.get("capabilities"), dict):
        raise ServerError(f"initialize answered without capabilities: {json.dumps(result)[:300]}")


def check_completion(message):
    result = result_of(message)
    items = result.get("items") if isinstance(result, dict) else result
    if not isinstance(items, list) or len(items) != COMPLETION_ITEMS:
        count = len(items) if isinstance(items, list) else type(items).__name__
        raise ServerError(f"completion answered with {count} items, {COMPLETION_ITEMS} expected")
    for item in items:
        if not isinstance(item, dict) or not isinstance(item.get("label"), str):
            raise ServerError(f"completion item without a label: {json.dumps(item)[:200]}")


@functools.cache
def hover_check(title):
    """A check that the reply is a Markdown hover, whose page starts with `title` unless that is None."""

    def check(message):
        result = result_of(message)
        contents = result.get("contents") if isinstance(result, dict) else None
        if not isinstance(contents, dict):
            raise ServerError(f"not a hover: {json.dumps(result)[:300]}")
        value = contents.get("value")
        if contents.get("kind") != "markdown" or not isinstance(value, str) or not value:
            raise ServerError(f"not a Markdown hover: {json.dumps(result)[:300]}")
        if title is not None and not value.startswith(title + "\n"):
            raise ServerError(f"hover page {value.partition(chr(10))[0]!r}, expected {title!r}")

    return check


# ------------------------------------------------------------------------------------------- sessions


def initialize_params():
    return {
        "processId": os.getpid(),
        "rootUri": "file:///home/dev/escrow",
        "capabilities": {
            "textDocument": {
                "hover": {"contentFormat": ["markdown", "plaintext"]},
                "completion": {"completionItem": {"snippetSupport": True}},
                "synchronization": {"didSave": True},
            },
            "general": {"positionEncodings": ["utf-16"]},
        },
    }


def start(server, plan, params=None):
    """A session past initialize (with `params`, else the usual ones) and initialized; the caller must use it
    in a `with` block."""
    session = Session(server.argv, plan.timeout)
    try:
        session.request("initialize", params or initialize_params(), check_initialize)
        session.wait_replies()
        session.notify("initialized", {})
    except BaseException:
        session.__exit__(None, None, None)
        raise
    return session


def open_params(uri, text, version=1):
    return {"textDocument": {"uri": uri, "languageId": "simplicity", "version": version, "text": text}}


def hover_params(uri, line, character):
    return {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}


def hover(session, server, uri, target, record=False):
    title = target.title if server.strict else None
    return session.request("textDocument/hover", hover_params(uri, target.line, target.character),
                           hover_check(title), record)


def complete(session, uri, line, character, record=False):
    return session.request("textDocument/completion", hover_params(uri, line, character), check_completion, record)


def pipeline(session, count, in_flight, send):
    """Sends `count` requests, `send(i)` each, keeping `in_flight` of them unanswered at a time."""
    sent = 0
    while sent < count:
        while sent < count and session.outstanding() < in_flight:
            send(sent)
            sent += 1
        session.pump()
    session.wait_replies()


def work_cpu(server, plan, setup, work, begin=start):
    """CPU seconds of `work` in a session prepared by `setup`, and what `work` returned.

    `setup(session)` must end with a request answered, so that whatever it sent has been handled before the
    work starts. `begin(server, plan)` opens each session."""
    with begin(server, plan) as base:
        setup(base)
        base.close()
    with begin(server, plan) as session:
        setup(session)
        outcome = work(session)
        session.close()
    return session.cpu_seconds() - base.cpu_seconds(), outcome, session


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


# ------------------------------------------------------------------------------------------- scenarios


def completion(server, plan):
    count = plan.completions

    def setup(session):
        session.notify("textDocument/didOpen", open_params(URI, fixtures.contract()))
        complete(session, URI, 17, 4)
        session.wait_replies()

    def work(session):
        pipeline(session, count, 16, lambda i: complete(session, URI, 17 + i % 3, 4 + i % 5, record=True))

    cpu, _, session = work_cpu(server, plan, setup, work)
    return {
        "cpu_us": cpu / count * 1e6,
        "p50_us": percentile(session.latencies, 0.50) * 1e6,
        "p99_us": percentile(session.latencies, 0.99) * 1e6,
    }


def _hover_run(server, plan, text, targets, count):
    def setup(session):
        session.notify("textDocument/didOpen", open_params(URI, text))
        hover(session, server, URI, targets[-1])
        session.wait_replies()

    def work(session):
        pipeline(session, count, 4, lambda i: hover(session, server, URI, targets[i % len(targets)], record=True))

    cpu, _, session = work_cpu(server, plan, setup, work)
    return {
        "cpu_us": cpu / count * 1e6,
        "p50_us": percentile(session.latencies, 0.50) * 1e6,
        "p99_us": percentile(session.latencies, 0.99) * 1e6,
    }


def hover_small(server, plan):
    return _hover_run(server, plan, fixtures.contract(), fixtures.targets(), plan.hovers)


@functools.cache
def large_document(size):
    return fixtures.copies(size)


def hover_large(server, plan):
    document = large_document(MIB)
    targets = fixtures.targets(document.last_suffix, document.last_copy_line)
    figures = _hover_run(server, plan, document.text, targets, plan.large_hovers)
    del figures["p99_us"]
    return figures


def typing(server, plan):
    document = large_document(50 * 1024)
    copy = len(document.text.split("\n")) // fixtures.CONTRACT_LINES // 2
    typing_at = fixtures.Typing(document.text, copy * fixtures.CONTRACT_LINES)  # the copy's opening comment
    targets = fixtures.targets(f"_{copy}", copy * fixtures.CONTRACT_LINES)
    count = plan.keystrokes
    iterations = []

    def setup(session):
        session.notify("textDocument/didOpen", open_params(URI, document.text))
        hover(session, server, URI, targets[0])
        session.wait_replies()

    def work(session):
        for n in range(1, count + 1):
            began = time.perf_counter()
            session.notify("textDocument/didChange", {
                "textDocument": {"uri": URI, "version": n + 1},
                "contentChanges": [{"text": typing_at.text(n)}],
            })
            complete(session, URI, typing_at.line, typing_at.column + n)
            hover(session, server, URI, targets[n % len(targets)])
            session.wait_replies()
            iterations.append(time.perf_counter() - began)

    cpu, _, _ = work_cpu(server, plan, setup, work)
    return {"cpu_ms": cpu / count * 1e3, "p50_ms": percentile(iterations, 0.5) * 1e3}


@functools.cache
def open_frame(size, uri):
    """The didOpen of a document of at least `size` bytes, framed, and where to hover at its end."""
    document = large_document(size)
    target = fixtures.end_target(document.last_suffix, document.last_copy_line)
    return notification("textDocument/didOpen", open_params(uri, document.text)), len(document.text), target


def open_large(server, plan):
    frame, size, target = open_frame(32 * MIB, URI)
    with start(server, plan) as session:
        began = time.perf_counter()
        session.send(frame)
        hover(session, server, URI, target)
        session.wait_replies()
        elapsed = time.perf_counter() - began
        session.close()
    figures = {"mib_s": size / MIB / elapsed, "peak_mib": session.peak_rss_kib() / 1024}

    with start(server, plan) as session:
        for mib in (1, 8, 32):
            uri = f"file:///home/dev/escrow/src/generated_{mib}.simf"
            frame, _, target = open_frame(mib * MIB, uri)
            session.send(frame)
            hover(session, server, uri, target)
            session.wait_replies()
        session.close()
    figures["series_peak_mib"] = session.peak_rss_kib() / 1024
    return figures


def startup(server, plan):
    latencies, rss = [], []
    for _ in range(plan.startups):
        session = Session(server.argv, plan.timeout)
        with session:
            session.request("initialize", initialize_params(), check_initialize)
            session.wait_replies()
            answered = time.perf_counter()
            rss.append(session.rss_kib() / 1024)
            session.notify("initialized", {})
            session.close()
        latencies.append(answered - session.spawned_at)
    return {"startup_ms": statistics.median(latencies) * 1e3, "rss_mib": statistics.median(rss)}


def bare_interpreter_ms(count):
    """Spawn-to-exit time of the interpreter the launcher runs on, doing nothing: the floor of its startup."""
    times = []
    for _ in range(count):
        began = time.perf_counter()
        pid = os.posix_spawn(sys.executable, [sys.executable, "-I", "-c", "pass"], os.environ)
        os.waitpid(pid, 0)
        times.append(time.perf_counter() - began)
    return statistics.median(times) * 1e3


@functools.cache
def hostile_frame(size):
    """A hover whose params are arrays nested `size` / 2 deep, with the id before them."""
    head = b'{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":'
    depth = (size - len(head) - 1) // 2
    return request_frame(head + b"[" * depth + b"]" * depth + b"}")


def request_frame(body):
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def nesting(server, plan):
    """Answers to a 16 MiB request of nested arrays; Tarnu must refuse its params and go on serving."""
    answer = {}

    def record(message):
        error = message.get("error")
        if isinstance(error, dict) and error.get("code") == -32602:
            answer["text"] = "InvalidParams"
        elif isinstance(error, dict):
            answer["text"] = f"error {error.get('code')}"
        else:
            answer["text"] = "a result"

    with start(server, plan) as session:
        try:
            session.send(hostile_frame(16 * MIB))
            session.expect_reply(2, record)
            complete(session, URI, 0, 0)
            session.wait_replies()
            session.close()
        except ServerError as error:
            if server.strict:
                raise
            session.kill()
            answer["text"] = f"failed: {error}"[:120]
    if server.strict and answer["text"] != "InvalidParams":
        raise ServerError(f"the nested request was answered with {answer['text']}, InvalidParams expected")
    peak = session.peak_kib
    return {"answer": answer["text"], "peak_mib": None if peak is None else peak / 1024}


Scenario = collections.namedtuple("Scenario", "name title run metrics")

SCENARIOS = [
    Scenario("completion", "completion, 16 in flight", completion, [
        Metric("cpu_us", "CPU per request (us)"),
        Metric("p50_us", "p50 latency (us)"),
        Metric("p99_us", "p99 latency (us)"),
    ]),
    Scenario("hover", "hover on a 2.4 KB contract, 4 in flight", hover_small, [
        Metric("cpu_us", "CPU per request (us)"),
        Metric("p50_us", "p50 latency (us)"),
        Metric("p99_us", "p99 latency (us)"),
    ]),
    Scenario("hover-large", "hover on the last copy in a 1 MiB document, 4 in flight", hover_large, [
        Metric("cpu_us", "CPU per request (us)"),
        Metric("p50_us", "p50 latency (us)"),
    ]),
    Scenario("typing", "50 KB document: didChange + completion + hover", typing, [
        Metric("cpu_ms", "CPU per keystroke (ms)"),
        Metric("p50_ms", "p50 keystroke (ms)"),
    ]),
    Scenario("open-large", "didOpen of 32 MiB, then a hover at its end", open_large, [
        Metric("mib_s", "ingestion (MiB/s, higher is better)"),
        Metric("peak_mib", "peak RSS (MiB)"),
        Metric("series_peak_mib", "peak RSS, 1+8+32 MiB opened (MiB)"),
    ]),
    Scenario("startup", "spawn to initialize reply", startup, [
        Metric("startup_ms", "spawn to initialize reply (ms)"),
        Metric("rss_mib", "RSS after initialize (MiB)"),
    ]),
    Scenario("nesting", "16 MiB of nested arrays as hover params", nesting, [
        Metric("answer", "answer"),
        Metric("peak_mib", "peak RSS (MiB)"),
    ]),
]
