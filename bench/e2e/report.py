"""The table of results: per scenario and figure, each server's median over the rounds with the spread
(min..max) as a measure of noise, and Tarnu's ratio to the peer and to the limit."""

import statistics

NOT_RUN = "-"


class Failure:
    def __init__(self, message):
        self.message = message


def number(value):
    if value is None:
        return NOT_RUN
    magnitude = abs(value)
    if magnitude >= 100:
        return f"{value:.0f}"
    if magnitude >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def cell(runs, key):
    """A server's figure over its rounds: the median and spread, its failure, or what it answered."""
    if not runs:
        return NOT_RUN, None
    if any(isinstance(run, Failure) for run in runs):
        return "FAILED", None
    values = [run[key] for run in runs if run.get(key) is not None]
    if not values:
        return NOT_RUN, None
    if isinstance(values[0], str):
        return " / ".join(sorted(set(values))), None
    median = statistics.median(values)
    if len(values) == 1:
        return number(median), median
    return f"{number(median)} [{number(min(values))}..{number(max(values))}]", median


def ratio(mine, theirs):
    if mine is None or theirs is None or theirs == 0:
        return NOT_RUN
    return f"{mine / theirs:.2f}"


def table(scenarios, servers, results):
    """`results[scenario][server]` is the list of what each round returned (a dict of figures or a Failure)."""
    names = [server.name for server in servers]
    header = ["scenario", "figure", *names]
    if "tarnu" in names:
        header += [f"tarnu/{name}" for name in names if name != "tarnu"]
    rows = []
    for scenario in scenarios:
        if scenario.name not in results:
            continue
        for index, metric in enumerate(scenario.metrics):
            cells, medians = [], {}
            for name in names:
                text, median = cell(results[scenario.name].get(name, []), metric.key)
                cells.append(text)
                medians[name] = median
            row = [scenario.name if index == 0 else "", metric.label, *cells]
            if "tarnu" in names:
                row += [ratio(medians["tarnu"], medians[name]) for name in names if name != "tarnu"]
            rows.append(row)
    widths = [max(len(row[i]) for row in [header, *rows]) for i in range(len(header))]
    lines = ["  ".join(text.ljust(width) for text, width in zip(header, widths)).rstrip()]
    lines.append("  ".join("-" * width for width in widths))
    for row in rows:
        lines.append("  ".join(text.ljust(width) for text, width in zip(row, widths)).rstrip())
    return "\n".join(lines)


def failures(results):
    notes = []
    for scenario, by_server in results.items():
        for server, runs in by_server.items():
            for round_, run in enumerate(runs, 1):
                if isinstance(run, Failure):
                    notes.append(f"{server} {scenario} (round {round_}): {run.message}")
    return notes
