"""Scenarios of the language features, which a client turns on with initializationOptions.

The peer and the limit have no such features: where Tarnu does a feature's work, they do the editor's plain
typing iteration (a full-text change, completion and hover) on the same text, so that the table's ratio is
Tarnu's feature work against what the peer costs for the least an editor asks on every keystroke.
"""

import time

import fixtures
import scenarios
from client import ServerError, result_of
from scenarios import MIB, URI, Metric, Scenario, complete, hover, open_params, percentile

FEATURE_PARAMS = {"features": "all"}


def start(server, plan):
    """A session past initialize, with every language feature asked for."""
    params = scenarios.initialize_params()
    params["initializationOptions"] = FEATURE_PARAMS
    params["capabilities"]["textDocument"]["documentSymbol"] = {"hierarchicalDocumentSymbolSupport": True}
    return scenarios.start(server, plan, params)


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


def opened_setup(server, text, target):
    """The setup of a CPU measurement: the document opened, and a hover answered once it is stored."""

    def setup(session):
        session.notify("textDocument/didOpen", open_params(URI, text))
        hover(session, server, URI, target)
        session.wait_replies()

    return setup


def work_cpu(server, plan, setup, work):
    """scenarios.work_cpu with every language feature asked for."""
    cpu, outcome, _ = scenarios.work_cpu(server, plan, setup, work, start)
    return cpu, outcome


def structure(server, plan):
    """50 KB: a full-text change, then the outline, the folding ranges and the semantic tokens."""
    document = scenarios.large_document(50 * 1024)
    typing_at, targets = typing_setup(document)
    count = plan.keystrokes
    iterations = []
    tarnu = server.strict

    setup = opened_setup(server, document.text, targets[0])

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


# ------------------------------------------------------------------------------- names and diagnostics


def check_any(message):
    result_of(message)


def navigation(server, plan):
    """50 KB, features on: CPU per definition, per references and per completion, each at a use site (others:
    their typing iteration)."""
    document = scenarios.large_document(50 * 1024)
    typing_at, targets = typing_setup(document)
    call = next(target for target in targets if target.title.endswith("User-Defined Function"))
    count = plan.keystrokes
    position = {"textDocument": {"uri": URI}, "position": {"line": call.line, "character": call.character}}
    figures = {}
    for key, method, extra in (("definition_ms", "textDocument/definition", {}),
                               ("references_ms", "textDocument/references", {"context": {"includeDeclaration": True}}),
                               ("completion_ms", "textDocument/completion", {})):
        def setup(session):
            session.notify("textDocument/didOpen", open_params(URI, document.text))
            session.request(method if server.strict else "textDocument/hover", dict(position, **extra), check_any)
            session.wait_replies()

        def work(session):
            for n in range(1, count + 1):
                if server.strict:
                    session.request(method, dict(position, **extra), check_any)
                else:
                    change(session, typing_at.text(n), n + 1)
                    complete(session, URI, typing_at.line, typing_at.column + n)
                    hover(session, server, URI, targets[n % len(targets)])
                session.wait_replies()

        cpu, _ = work_cpu(server, plan, setup, work)
        figures[key] = cpu / count * 1e3
    return figures


def many_uses(uses):
    """A document of about 1 MiB in which one local is used `uses` times."""
    lines = ["fn main() {", "    let total: u256 = 0;"]
    for n in range(uses // 2):
        lines.append(f"    let step_{n}: u256 = jet::add_256(total, total);")
    body = "\n".join(lines) + "\n"
    filler = fixtures.copies(max(0, MIB - len(body))).text
    return filler + body + "}\n", filler.count("\n") + 1


def references_large(server, plan):
    """1 MiB in which a local is used 10,000 times: references to it (others: a hover on the document)."""
    text, line = many_uses(10_000)
    count = max(plan.large_hovers // 2, 10)
    position = {"textDocument": {"uri": URI}, "position": {"line": line, "character": 9},
                "context": {"includeDeclaration": True}}
    with start(server, plan) as session:
        session.notify("textDocument/didOpen", open_params(URI, text))
        session.request("textDocument/hover", position, check_any)
        session.wait_replies()
        for _ in range(count):
            method = "textDocument/references" if server.strict else "textDocument/hover"
            session.request(method, position, check_any, record=True)
            session.wait_replies()
        session.close()
    return {"p50_ms": percentile(session.latencies, 0.5) * 1e3}


def typing_all(server, plan):
    """50 KB with every feature on: a change, its diagnostics, semantic tokens, completion and hover per
    keystroke (others: change, completion, hover); and how long the diagnostics take to arrive after the change
    (others: how long their hover reply takes)."""
    document = scenarios.large_document(50 * 1024)
    typing_at, targets = typing_setup(document)
    count = plan.keystrokes
    arrivals = []

    setup = opened_setup(server, document.text, targets[0])

    def work(session):
        for n in range(1, count + 1):
            published = session.notifications["textDocument/publishDiagnostics"]
            began = time.perf_counter()
            change(session, typing_at.text(n), n + 1)
            if server.strict:
                while session.notifications["textDocument/publishDiagnostics"] == published:
                    session.pump()
                arrivals.append(time.perf_counter() - began)
                session.request("textDocument/semanticTokens/full", {"textDocument": {"uri": URI}}, check_tokens)
                # What fits where the user types (here, inside a comment: nothing), not the fixed catalogue.
                session.request("textDocument/completion", scenarios.hover_params(
                    URI, typing_at.line, typing_at.column + n), check_any)
            else:
                complete(session, URI, typing_at.line, typing_at.column + n)
            target = targets[n % len(targets)]
            # With the features on, a hover resolves the word under the cursor (`param` in `param::X`), so its
            # page is not checked against the plain hover's title.
            session.request("textDocument/hover", scenarios.hover_params(URI, target.line, target.character),
                            scenarios.hover_check(None), record=not server.strict)
            session.wait_replies()
            if not server.strict:
                arrivals.append(session.latencies[-1])

    cpu, _ = work_cpu(server, plan, setup, work)
    return {"cpu_ms": cpu / count * 1e3, "arrival_ms": percentile(arrivals, 0.5) * 1e3}


def open_large_all(server, plan):
    """32 MiB opened with every feature on, then a hover at its end: peak memory."""
    frame, size, target = scenarios.open_frame(32 * MIB, URI)
    with start(server, plan) as session:
        session.send(frame)
        hover(session, server, URI, target)
        session.wait_replies()
        session.close()
    return {"peak_mib": session.peak_rss_kib() / 1024, "document_mib": size / MIB}


SCENARIOS += [
    Scenario("navigation", "50 KB, features on: per request (others: change + completion + hover)", navigation, [
        Metric("definition_ms", "definition CPU (ms)"),
        Metric("references_ms", "references CPU (ms)"),
        Metric("completion_ms", "completion CPU (ms)"),
    ]),
    Scenario("references-large", "1 MiB, a local used 10,000 times: references (others: a hover)",
             references_large, [Metric("p50_ms", "p50 latency (ms)")]),
    Scenario("typing-all", "50 KB, every feature: change + diagnostics + tokens + completion + hover (others: "
             "change + completion + hover)", typing_all, [
                 Metric("cpu_ms", "CPU per keystroke (ms)"),
                 Metric("arrival_ms", "diagnostics after the change, p50 (ms; others: hover reply)"),
             ]),
    Scenario("open-large-all", "32 MiB opened with every feature on, then a hover", open_large_all, [
        Metric("peak_mib", "peak RSS (MiB)"),
        Metric("document_mib", "document (MiB)"),
    ]),
]
