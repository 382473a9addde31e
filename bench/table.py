#!/usr/bin/env python3
"""Runs every benchmark program and the sample's figures, and prints one table: each figure beside its baseline from
the same run, the ratio between them and the target. Targets are reported, never asserted.

Usage: table.py BIN_DIR OUT_DIR

A figure and its baseline are measured together: each program runs the benchmarks its rows read, REPETITIONS times
each, in an order shuffled across them (Google Benchmark's random interleaving), so that the load of the machine and
the state of its caches and clocks fall on both alike. A value is the median of its repetitions, a ratio the median
of the per-repetition ratios, and the spread beside it the interquartile range of those ratios (of the values, for a
figure without a baseline). A target is judged on the medians.

BIN_DIR holds the optimised build's programs (bench_*, orrin, orrin-pack, orrin-script); each program's JSON results
and messages go to OUT_DIR, the sample's figures to OUT_DIR/sample.json. A program or a figure that is missing shows
as "-" with the reason.
"""

import json
import re
import statistics
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SAMPLE_BENCH = HERE.parent / "sample" / "tools" / "bench.py"

REPETITIONS = 9  # odd, so that a median is one of the repetitions
# Programs whose repetitions are long enough that fewer of them keep the whole table to a few minutes (the window
# bench alternates its own rounds within each).
FEWER_REPETITIONS = {"bench_http": 5, "bench_window": 3}


class Results:
    """The repetitions of the benchmarks one program ran, by name, as Google Benchmark's JSON gives them."""

    def __init__(self, program, out, names):
        self.runs, self.failure = {}, None
        target = out / f"{program.name}.json"
        only = "|".join(literal(name) for name in sorted(names))
        repetitions = FEWER_REPETITIONS.get(program.name, REPETITIONS)
        with open(out / f"{program.name}.log", "w") as messages:
            done = subprocess.run([str(program), f"--benchmark_out={target}", "--benchmark_out_format=json",
                                   f"--benchmark_filter=^({only})$", f"--benchmark_repetitions={repetitions}",
                                   "--benchmark_enable_random_interleaving=true"], stdout=messages, stderr=messages)
        if done.returncode != 0 or not target.exists():
            self.failure = f"{program.name} failed ({done.returncode}); see {out / program.name}.log"
            return
        for run in json.loads(target.read_text())["benchmarks"]:
            if run.get("run_type", "iteration") == "iteration":
                self.runs.setdefault(run["name"], []).append(run)
        for repetitions in self.runs.values():
            repetitions.sort(key=lambda run: run.get("repetition_index", 0))

    def each(self, name, field):
        """The field in each repetition of the benchmark, in the order they were numbered."""
        runs = self.runs.get(name)
        if not runs:
            raise LookupError(f"no benchmark {name}")
        values = []
        for run in runs:
            if "error_message" in run:
                raise LookupError(f"{name}: {run['error_message']}")
            if field not in run:
                raise LookupError(f"{name} has no {field}")
            value = float(run[field])
            if field == "real_time":  # in seconds, whatever unit the benchmark reports in
                value *= UNITS[run.get("time_unit", "ns")]
            values.append(value)
        return values


def literal(name):
    """A benchmark's name as a pattern of the benchmark library, which takes POSIX extended expressions."""
    return re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", name)


UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


class Reading:
    """How a row reads one number from each repetition of a benchmark: a field, scaled."""

    def __init__(self, name, field, scale=lambda value: value):
        self.name, self.field, self.scale = name, field, scale

    def __call__(self, results):
        return [self.scale(value) for value in results.each(self.name, self.field)]


def time_of(name, unit):
    """A benchmark's time per iteration, in `unit`, whatever unit it reported."""
    return Reading(name, "real_time", lambda value: value / UNITS[unit])


def seconds(name, field, unit):
    """A counter that holds seconds (a rate inverted), in `unit`."""
    return Reading(name, field, lambda value: value / UNITS[unit])


def counter(name, field, scale=1.0):
    return Reading(name, field, lambda value: value * scale)


class Figure:
    """A row's repetitions: the medians, the per-repetition ratios and differences, and their spread."""

    def __init__(self, values, baselines):
        self.values, self.baselines = values, baselines
        self.value = statistics.median(values)
        self.baseline = statistics.median(baselines) if baselines else None
        pairs = list(zip(values, baselines)) if baselines else []
        ratios = [value / baseline for value, baseline in pairs if baseline]
        self.ratio = statistics.median(ratios) if ratios else None
        self.difference = statistics.median([value - baseline for value, baseline in pairs]) if pairs else None
        self.spread = quartiles(ratios) if baselines else quartiles(values)


def quartiles(values):
    """The first and third quartiles, or None for fewer than two values."""
    if len(values) < 2:
        return None
    low, _, high = statistics.quantiles(values, n=4, method="inclusive")
    return low, high


DOWNLOAD_MIB = 256  # the size of the file the download bench fetches

# Each row: (figure, program, how to read the figure, how to read its baseline or None, the target as text, and the
# test of the target on the row's `Figure`, or None). A reader takes the program's results and gives a number for
# each repetition.
ROWS = [
    ("Lua method call (ns)", "bench_bridge", seconds("method call, tables", "per_access", "ns"),
     seconds("method call, by hand", "per_access", "ns"), "<= 1.2x by hand", lambda f: f.ratio <= 1.2),
    ("Lua field read (ns)", "bench_bridge", seconds("field read, tables", "per_access", "ns"),
     seconds("field read, by hand", "per_access", "ns"), "<= 1.2x by hand", lambda f: f.ratio <= 1.2),
    ("method with an empty hook slot (ns)", "bench_reflect", time_of("MethodWithEmptySlot", "ns"),
     time_of("MethodWithoutSlot", "ns"), "within 1 ns of none", lambda f: f.difference <= 1),
    ("call through a Ref to an interface (ns)", "bench_ref", time_of("call, Ref<I>", "ns"), time_of("call, Ref<T>", "ns"),
     "within 1 ns of a Ref to the class", lambda f: f.difference <= 1),
    ("copy of a Ref to an interface (ns)", "bench_ref", time_of("copy, Ref<I>", "ns"), time_of("copy, Ref<T>", "ns"),
     "-", None),
    ("export 100,000 records (ms)", "bench_datatables", time_of("BM_Export/100000", "ms"),
     time_of("BM_BareLoop/100000", "ms"), "<= 1.5x a bare loop", lambda f: f.ratio <= 1.5),
    ("export 1,000,000 records (ms)", "bench_datatables", time_of("BM_Export/1000000", "ms"),
     time_of("BM_Export/100000", "ms"), "<= 12x 100,000", lambda f: f.ratio <= 12),
    ("256 MiB download (MiB/s)", "bench_http", counter("DownloadEngine/iterations:3/real_time", "bytes_per_second", 2**-20),
     counter("Curl/iterations:3/real_time", "bytes_per_second", 2**-20), ">= 0.8x curl", lambda f: f.ratio >= 0.8),
    ("download memory growth (MiB)", "bench_http", counter("DownloadEngine/iterations:3/real_time", "rss_growth_MiB"), None,
     "does not grow with the file: < 1/16 of its 256 MiB", lambda f: f.value < DOWNLOAD_MIB / 16),
    ("message to Lua, 50 a frame (ns)", "bench_net", seconds("BM_NetToLua/50/real_time", "per_message", "ns"),
     seconds("BM_BareLoopToLua/real_time", "per_message", "ns"), "<= 2x a bare loop", lambda f: f.ratio <= 2),
    ("allocations per message, flood", "bench_net", counter("BM_NetToLua/50/real_time", "allocs_per_message"), None,
     "-", None),
    ("allocations per message, paced", "bench_net", counter("BM_NetToLuaPaced/50/real_time", "allocs_per_message"),
     None, "0 in the steady state", lambda f: f.value == 0),
    ("allocations of a quiet net frame", "bench_net", counter("BM_NetIdleFrame", "allocs_per_frame"), None, "0",
     lambda f: f.value == 0),
    ("catalogue of 8,000 rows (ms)", "bench_resources", time_of("ParseAndSave/8000", "ms"),
     time_of("ParseAndSave/800", "ms"), "<= 12x 800 rows", lambda f: f.ratio <= 12),
    ("quiet pump pass, 1,000 open bundles (ns)", "bench_resources", time_of("QuietPumpPass/1000", "ns"),
     time_of("QuietPumpPass/10", "ns"), "does not grow with the bundles", lambda f: f.ratio <= 1.2),
    ("1,000 images, unchanged frame (ms)", "bench_render", time_of("UnchangedFrame", "ms"), None, "-", None),
    ("draw calls of 1,000 images", "bench_render", counter("UnchangedFrame", "draw_calls"), None, "1",
     lambda f: f.value == 1),
    ("allocations of an unchanged frame", "bench_render", counter("UnchangedFrame", "allocations_per_frame"), None,
     "0", lambda f: f.value == 0),
    ("1280x720 frame presented to a window (ms)", "bench_window",
     counter("PresentedAgainstHeadless/iterations:1/real_time", "presented_ms"),
     counter("PresentedAgainstHeadless/iterations:1/real_time", "headless_ms"), "< 1.1x headless",
     lambda f: f.ratio < 1.1),
    ("1,000 script objects, a frame (us)", "bench_script", seconds("BM_ScriptObjectsFrame/iterations:200", "per_frame", "us"),
     None, "-", None),
    ("allocations of that frame", "bench_script", counter("BM_ScriptObjectsFrame/iterations:200", "allocs_per_frame"),
     None, "0", lambda f: f.value == 0),
    ("scrolling frame, 100,000 rows (us)", "bench_ui", time_of("ScrollingFrame/100000", "us"),
     time_of("ScrollingFrame/100", "us"), "<= 1.2x 100 rows", lambda f: f.ratio <= 1.2),
]

# The sample's figures: (figure, key in bench.py's answer, scale, target, test or None).
SAMPLE_ROWS = [
    ("battle frame, twelve actors, median (ms)", "battle_frame_median_ms", 1, "< 1", lambda v: v < 1),
    ("battle frame, 99th percentile (ms)", "battle_frame_p99_ms", 1, "-", None),
    ("battle frame draw calls (median)", "battle_draw_calls_median", 1, "-", None),
    ("warm start to the lobby (s)", "warm_start_to_lobby_s", 1, "-", None),
    ("resident memory after 200 battles (MiB)", "resident_at_end_mib", 1, "-", None),
    ("its growth after the tenth battle (%)", "resident_growth_after_settle", 100, "< 2", lambda v: v < 2),
]


def number(value):
    if value is None:
        return "-"
    if isinstance(value, float) and value != int(value):
        return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"
    return f"{int(value)}"


def spread(bounds, as_ratio):
    if bounds is None:
        return "-"
    return "..".join(f"{bound:.2f}x" if as_ratio else number(bound) for bound in bounds)


def main():
    bin_dir, out = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    out.mkdir(parents=True, exist_ok=True)
    wanted = {}  # program: the benchmarks its rows read
    for _, program, read, read_baseline, _, _ in ROWS:
        wanted.setdefault(program, set()).update(reader.name for reader in (read, read_baseline) if reader)
    results = {}
    table = []
    for figure, program, read, read_baseline, target, holds in ROWS:
        if program not in results:
            path = bin_dir / program
            results[program] = Results(path, out, wanted[program]) if path.exists() else None
        got = results[program]
        if got is None or got.failure:
            table.append((figure, "-", "-", "-", "-", target, got.failure if got else f"no {program}"))
            continue
        try:
            measured = Figure(read(got), read_baseline(got) if read_baseline else None)
            verdict = "-" if holds is None else ("met" if holds(measured) else "MISSED")
        except (LookupError, ZeroDivisionError, TypeError) as missing:
            table.append((figure, "-", "-", "-", "-", target, str(missing) or "no ratio"))
            continue
        ratio = f"{measured.ratio:.2f}x" if measured.ratio is not None else "-"
        table.append((figure, number(measured.value), number(measured.baseline), ratio,
                      spread(measured.spread, read_baseline is not None), target, verdict))
    sample = subprocess.run([sys.executable, str(SAMPLE_BENCH), "--client", str(bin_dir / "orrin"), "--packer",
                             str(bin_dir / "orrin-pack"), "--out", str(out / "sample")], capture_output=True, text=True)
    figures = json.loads(sample.stdout.strip().splitlines()[-1]) if sample.returncode == 0 else None
    if figures is not None:  # kept whole: the memory by battle and the counts the table leaves out
        (out / "sample.json").write_text(json.dumps(figures, indent=1))
    for figure, key, scale, target, holds in SAMPLE_ROWS:
        if figures is None:
            table.append((figure, "-", "-", "-", "-", target,
                          "the sample's bench failed: " + sample.stderr.strip()[-200:]))
            continue
        value = figures.get(key)
        value = value * scale if value is not None else None
        verdict = "-" if holds is None or value is None else ("met" if holds(value) else "MISSED")
        table.append((figure, number(value), "-", "-", "-", target, verdict))
    widths = [max(len(str(row[i])) for row in table + [HEADER]) for i in range(len(HEADER))]
    for row in [HEADER, tuple("-" * w for w in widths)] + table:
        print("| " + " | ".join(str(cell).ljust(w) for cell, w in zip(row, widths)) + " |")
    return 0


HEADER = ("figure", "value", "baseline", "ratio", "spread", "target", "")

if __name__ == "__main__":
    sys.exit(main())
