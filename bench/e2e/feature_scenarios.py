"""Scenarios of the language features, which a client turns on with initializationOptions.

The peer and the limit have no such features: where Tarnu does a feature's work, they do the editor's plain
typing iteration (a full-text change, completion and hover) on the same text, so that the table's ratio is
Tarnu's feature work against what the peer costs for the least an editor asks on every keystroke.
"""

import time

import fixtures
import scenarios
from client import ServerError, Session, result_of
from scenarios import MIB, URI, Metric, Scenario, check_initialize, complete, hover, open_params, percentile

FEATURE_PARAMS = {"features": "all"}


def start(server, plan):
    """A session past initialize, with every language feature asked for."""
    session = Session(server.argv, plan.timeout)
    try:
        params = scenarios.initialize_params()
        params["initializationOptions"] = FEATURE_PARAMS
        params["capabilities"]["textDocument"]["documentSymbol"] = {"hierarchicalDocumentSymbolSupport": True}
        session.request("initialize", params, check_initialize)
        session.wait_replies()
        session.notify("initialized", {})
    except BaseException:
        session.__exit__(None, None, None)
        raise
    return session


def check_list(message):
    if not isinstance(result_of(message), list):
        raise ServerError(f"expected a list: {str(message)[:300]}")


def check_tokens(message):
    result = result_of(message)
    if not isinstance(result, dict) or not isinstance(result.get("data"), list) or not result["data"]:
        raise ServerError(f"expected semantic tokens: {str(message)[:300]}")


STRUCTURE = [
    ("textDocument/documentSymbol", check_list),
    ("textDocument/foldingRange", check_list),
    ("textDocument/semanticTokens/full", check_tokens),
]


def change(session, text, version):
    session.notify("textDocument/didChange", {
        "textDocument": {"uri": URI, "version": version},
        "contentChanges": [{"text": text}],
    })


def typing_setup(document):
    copy = len(document.text.split("\n")) // fixtures.CONTRACT_LINES // 2
    typing_at = fixtures.Typing(document.text, copy * fixtures.CONTRACT_LINES)
    targets = fixtures.targets(f"_{copy}", copy * fixtures.CONTRACT_LINES)
    return typing_at, targets


def work_cpu(server, plan, setup, work):
    with start(server, plan) as base:
        setup(base)
        base.close()
    with start(server, plan) as session:
        setup(session)
        outcome = work(session)
        session.close()
    return session.cpu_seconds() - base.cpu_seconds(), outcome


def structure(server, plan):
    """50 KB: a full-text change, then the outline, the folding ranges and the semantic tokens."""
    document = scenarios.large_document(50 * 1024)
    typing_at, targets = typing_setup(document)
    count = plan.keystrokes
    iterations = []
    tarnu = server.strict

    def setup(session):
        session.notify("textDocument/didOpen", open_params(URI, document.text))
        hover(session, server, URI, targets[0])
        session.wait_replies()

    def work(session):
        for n in range(1, count + 1):
            began = time.perf_counter()
            change(session, typing_at.text(n), n + 1)
            if tarnu:
                for method, check in STRUCTURE:
                    session.request(method, {"textDocument": {"uri": URI}}, check)
            else:
                complete(session, URI, typing_at.line, typing_at.column + n)
                hover(session, server, URI, targets[n % len(targets)])
            session.wait_replies()
            iterations.append(time.perf_counter() - began)

    cpu, _ = work_cpu(server, plan, setup, work)
    return {"cpu_ms": cpu / count * 1e3, "p50_ms": percentile(iterations, 0.5) * 1e3}


def structure_large(server, plan):
    """1 MiB: each of the three answered right after a full-text change, parse included (others: a hover)."""
    document = scenarios.large_document(MIB)
    typing_at, _ = typing_setup(document)
    targets = fixtures.targets(document.last_suffix, document.last_copy_line)
    count = max(plan.large_hovers // 5, 10)
    latencies = {method: [] for method, _ in STRUCTURE}
    with start(server, plan) as session:
        session.notify("textDocument/didOpen", open_params(URI, document.text))
        hover(session, server, URI, targets[0])
        session.wait_replies()
        version = 1
        for n in range(1, count + 1):
            for method, check in STRUCTURE:
                version += 1
                change(session, typing_at.text(version), version)
                if server.strict:
                    session.request(method, {"textDocument": {"uri": URI}}, check, record=True)
                else:
                    hover(session, server, URI, targets[n % len(targets)], record=True)
                session.wait_replies()
                latencies[method].append(session.latencies[-1])
        session.close()
    names = {"textDocument/documentSymbol": "symbols_ms", "textDocument/foldingRange": "folding_ms",
             "textDocument/semanticTokens/full": "tokens_ms"}
    return {names[method]: percentile(values, 0.5) * 1e3 for method, values in latencies.items()}


SCENARIOS = [
    Scenario("structure", "50 KB, features on: change + symbols + folding + tokens (others: change + "
             "completion + hover)", structure, [
                 Metric("cpu_ms", "CPU per iteration (ms)"),
                 Metric("p50_ms", "p50 iteration (ms)"),
             ]),
    Scenario("structure-large", "1 MiB, features on: each after a fresh change (others: a hover)",
             structure_large, [
                 Metric("symbols_ms", "documentSymbol p50 (ms)"),
                 Metric("folding_ms", "foldingRange p50 (ms)"),
                 Metric("tokens_ms", "semanticTokens/full p50 (ms)"),
             ]),
]
