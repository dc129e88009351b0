"""End-to-end benchmark: Tarnu, the peer and the limit driven through pipes in alternating rounds.

    run.py [--rounds N] [--quick] [--only SCENARIO[,SCENARIO...]] [--servers tarnu,peer,limit[,store]]
           [--tarnu CMD] [--build DIR] [--yardsticks DIR] [--timeout SECONDS]

Progress goes to standard error, the table to standard output. The exit status is 1 when a server failed a
scenario (the table says FAILED, the reasons follow it), 0 otherwise.
"""

import argparse
import pathlib
import shlex
import statistics
import sys
import time
import traceback

import feature_scenarios
import report
import scenarios
import servers as servers_module
from client import ServerError
from servers import log

ALL_SCENARIOS = scenarios.SCENARIOS + feature_scenarios.SCENARIOS

ROOT = pathlib.Path(__file__).resolve().parents[2]


def arguments(argv):
    parser = argparse.ArgumentParser(description="End-to-end benchmark of Tarnu against a peer and the limit.")
    parser.add_argument("--rounds", type=int, default=5, help="rounds of every scenario on every server (5)")
    parser.add_argument("--quick", action="store_true", help="fewer requests per scenario")
    parser.add_argument("--only", help="comma-separated scenarios: " + ", ".join(s.name for s in ALL_SCENARIOS))
    parser.add_argument("--servers", default="tarnu,peer,limit",
                        help="comma-separated servers to run: tarnu, peer, limit, store (see servers.py)")
    parser.add_argument("--tarnu", help="command that starts Tarnu (default: BUILD/tarnu-lsp)")
    parser.add_argument("--build", default=str(ROOT / "build-bench"), help="build tree (default: build-bench)")
    parser.add_argument("--yardsticks", help="the yardsticks folder (default: $TARNU_YARDSTICKS or ../shared/yardsticks)")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds a server may stay silent (120)")
    args = parser.parse_args(argv)
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    return args


def chosen_scenarios(only):
    if not only:
        return ALL_SCENARIOS
    by_name = {scenario.name: scenario for scenario in ALL_SCENARIOS}
    chosen = []
    for name in only.split(","):
        if name not in by_name:
            raise SystemExit(f"unknown scenario {name!r}; known: {', '.join(by_name)}")
        chosen.append(by_name[name])
    return chosen


def main(argv):
    args = arguments(argv)
    build = pathlib.Path(args.build).resolve()
    tarnu_argv = shlex.split(args.tarnu) if args.tarnu else [str(build / "tarnu-lsp")]
    servers = servers_module.prepare(ROOT, build, tarnu_argv, args.yardsticks, args.servers.split(","))
    if not servers:
        raise SystemExit("no server to run")
    chosen = chosen_scenarios(args.only)
    plan = scenarios.Plan(timeout=args.timeout, **(scenarios.QUICK if args.quick else scenarios.FULL))

    results = {scenario.name: {server.name: [] for server in servers} for scenario in chosen}
    interpreter_ms = []
    began = time.monotonic()
    for round_ in range(args.rounds):
        # Each round changes which server goes first, so that none always runs on a machine warmed (or
        # loaded) by the same neighbour.
        order = servers[round_ % len(servers):] + servers[: round_ % len(servers)]
        for scenario in chosen:
            if scenario.name == "startup":
                interpreter_ms.append(scenarios.bare_interpreter_ms(plan.startups))
            for server in order:
                started = time.monotonic()
                try:
                    figures = scenario.run(server, plan)
                    outcome = "ok"
                except ServerError as error:
                    figures = report.Failure(str(error))
                    outcome = f"FAILED: {error}"
                except Exception as error:  # a fault of the harness: keep the others' figures, show where
                    figures = report.Failure(f"{type(error).__name__}: {error}")
                    outcome = "FAILED\n" + traceback.format_exc()
                results[scenario.name][server.name].append(figures)
                log(f"round {round_ + 1}/{args.rounds}  {scenario.name:<12} {server.name:<6} "
                    f"{time.monotonic() - started:6.1f} s  {outcome}")
    elapsed = time.monotonic() - began

    print(f"\nEnd-to-end benchmark: {args.rounds} round(s){' (quick)' if args.quick else ''}, "
          f"medians [min..max over rounds]")
    print(f"requests per run: completion {plan.completions}, hover {plan.hovers}, "
          f"hover-large {plan.large_hovers}, typing {plan.keystrokes} keystrokes, startup {plan.startups} spawns")
    for server in servers:
        print(f"  {server.name}: {shlex.join(server.argv)}")
    print()
    print(report.table(chosen, servers, results))
    if interpreter_ms:
        print(f"\nfloor of the launcher's startup: {shlex.join([sys.executable, '-I', '-c', 'pass'])} "
              f"spawn to exit, median {report.number(statistics.median(interpreter_ms))} ms")
    print(f"total time: {elapsed:.0f} s")
    notes = report.failures(results)
    if notes:
        print("\nFailures:")
        for note in notes:
            print(f"  {note}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
