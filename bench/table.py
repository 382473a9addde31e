#!/usr/bin/env python3
"""Runs every benchmark program and the sample's figures, and prints one table: each figure beside its baseline from
the same run, the ratio between them and the target. Targets are reported, never asserted.

Usage: table.py BIN_DIR OUT_DIR

BIN_DIR holds the optimised build's programs (bench_*, orrin, orrin-pack, orrin-script); each program's JSON results
and messages go to OUT_DIR, the sample's figures to OUT_DIR/sample.json. A program or a figure that is missing shows
as "-" with the reason.
"""

import json
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SAMPLE_BENCH = HERE.parent / "sample" / "tools" / "bench.py"


class Results:
    """The benchmarks of one program, by name, as Google Benchmark's JSON gives them."""

    def __init__(self, program, out):
        self.runs, self.failure = {}, None
        target = out / f"{program.name}.json"
        with open(out / f"{program.name}.log", "w") as messages:
            done = subprocess.run([str(program), f"--benchmark_out={target}", "--benchmark_out_format=json"],
                                  stdout=messages, stderr=messages)
        if done.returncode != 0 or not target.exists():
            self.failure = f"{program.name} failed ({done.returncode}); see {out / program.name}.log"
            return
        for run in json.loads(target.read_text())["benchmarks"]:
            self.runs[run["name"]] = run

    def get(self, name, field="real_time"):
        run = self.runs.get(name)
        if run is None:
            raise LookupError(f"no benchmark {name}")
        if "error_message" in run:
            raise LookupError(f"{name}: {run['error_message']}")
        if field not in run:
            raise LookupError(f"{name} has no {field}")
        return float(run[field])


UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def time_of(name, unit):
    """A benchmark's time per iteration, in `unit`, whatever unit it reported."""
    def read(results):
        reported = results.runs.get(name, {}).get("time_unit", "ns")
        return results.get(name) * UNITS[reported] / UNITS[unit]
    return read


def seconds(name, field, unit):
    """A counter that holds seconds (a rate inverted), in `unit`."""
    return lambda results: results.get(name, field) / UNITS[unit]


def counter(name, field):
    return lambda results: results.get(name, field)


DOWNLOAD_MIB = 256  # the size of the file the download bench fetches

# Each row: (figure, program, how to read the figure, how to read its baseline or None, the target as text, and the
# test of the target on the figure and its baseline, or None). A reader takes the program's results, gives a number.
ROWS = [
    ("Lua method call (ns)", "bench_bridge", seconds("method call, tables", "per_access", "ns"),
     seconds("method call, by hand", "per_access", "ns"), "<= 1.2x by hand", lambda v, b: v / b <= 1.2),
    ("Lua field read (ns)", "bench_bridge", seconds("field read, tables", "per_access", "ns"),
     seconds("field read, by hand", "per_access", "ns"), "<= 1.2x by hand", lambda v, b: v / b <= 1.2),
    ("method with an empty hook slot (ns)", "bench_reflect", time_of("MethodWithEmptySlot", "ns"),
     time_of("MethodWithoutSlot", "ns"), "within 1 ns of none", lambda v, b: v - b <= 1),
    ("export 100,000 records (ms)", "bench_datatables", time_of("BM_Export/100000", "ms"), time_of("BM_BareLoop/100000", "ms"),
     "<= 1.5x a bare loop", lambda v, b: v / b <= 1.5),
    ("export 1,000,000 records (ms)", "bench_datatables", time_of("BM_Export/1000000", "ms"), time_of("BM_Export/100000", "ms"),
     "<= 12x 100,000", lambda v, b: v / b <= 12),
    ("256 MiB download (MiB/s)", "bench_http", lambda r: r.get("DownloadEngine/iterations:3/real_time", "bytes_per_second") / 2**20,
     lambda r: r.get("Curl/iterations:3/real_time", "bytes_per_second") / 2**20, ">= 0.8x curl", lambda v, b: v / b >= 0.8),
    ("download memory growth (MiB)", "bench_http", counter("DownloadEngine/iterations:3/real_time", "rss_growth_MiB"), None,
     "does not grow with the file: < 1/16 of its 256 MiB", lambda v, b: v < DOWNLOAD_MIB / 16),
    ("message to Lua, 50 a frame (ns)", "bench_net", seconds("BM_NetToLua/50/real_time", "per_message", "ns"),
     seconds("BM_BareLoopToLua/real_time", "per_message", "ns"), "<= 2x a bare loop", lambda v, b: v / b <= 2),
    ("allocations per message, flood", "bench_net", counter("BM_NetToLua/50/real_time", "allocs_per_message"), None,
     "-", None),
    ("allocations per message, paced", "bench_net", counter("BM_NetToLuaPaced/50/real_time", "allocs_per_message"),
     None, "0 in the steady state", lambda v, b: v == 0),
    ("allocations of a quiet net frame", "bench_net", counter("BM_NetIdleFrame", "allocs_per_frame"), None, "0",
     lambda v, b: v == 0),
    ("catalogue of 8,000 rows (ms)", "bench_resources", time_of("ParseAndSave/8000", "ms"), time_of("ParseAndSave/800", "ms"),
     "<= 12x 800 rows", lambda v, b: v / b <= 12),
    ("quiet pump pass, 1,000 open bundles (ns)", "bench_resources", time_of("QuietPumpPass/1000", "ns"),
     time_of("QuietPumpPass/10", "ns"), "does not grow with the bundles", lambda v, b: v / b <= 1.2),
    ("1,000 images, unchanged frame (ms)", "bench_render", time_of("UnchangedFrame", "ms"), None, "-", None),
    ("draw calls of 1,000 images", "bench_render", counter("UnchangedFrame", "draw_calls"), None, "1",
     lambda v, b: v == 1),
    ("allocations of an unchanged frame", "bench_render", counter("UnchangedFrame", "allocations_per_frame"), None,
     "0", lambda v, b: v == 0),
    ("1280x720 frame presented to a window (ms)", "bench_window",
     counter("PresentedAgainstHeadless/iterations:1/real_time", "presented_ms"),
     counter("PresentedAgainstHeadless/iterations:1/real_time", "headless_ms"), "< 1.1x headless",
     lambda v, b: v / b < 1.1),
    ("1,000 script objects, a frame (us)", "bench_script", seconds("BM_ScriptObjectsFrame/iterations:200", "per_frame", "us"), None, "-", None),
    ("allocations of that frame", "bench_script", counter("BM_ScriptObjectsFrame/iterations:200",
                                                          "allocs_per_frame"), None, "0", lambda v, b: v == 0),
    ("scrolling frame, 100,000 rows (us)", "bench_ui", time_of("ScrollingFrame/100000", "us"),
     time_of("ScrollingFrame/100", "us"), "<= 1.2x 100 rows", lambda v, b: v / b <= 1.2),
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


def main():
    bin_dir, out = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    out.mkdir(parents=True, exist_ok=True)
    results = {}
    table = []
    for figure, program, read, read_baseline, target, holds in ROWS:
        if program not in results:
            path = bin_dir / program
            results[program] = Results(path, out) if path.exists() else None
        got = results[program]
        if got is None or got.failure:
            table.append((figure, "-", "-", "-", target, got.failure if got else f"no {program}"))
            continue
        try:
            value = read(got)
            baseline = read_baseline(got) if read_baseline else None
        except (LookupError, ZeroDivisionError) as missing:
            table.append((figure, "-", "-", "-", target, str(missing)))
            continue
        ratio = value / baseline if baseline else None
        verdict = "-" if holds is None else ("met" if holds(value, baseline) else "MISSED")
        table.append((figure, number(value), number(baseline), f"{ratio:.2f}x" if ratio else "-", target, verdict))
    sample = subprocess.run([sys.executable, str(SAMPLE_BENCH), "--client", str(bin_dir / "orrin"), "--packer",
                             str(bin_dir / "orrin-pack"), "--out", str(out / "sample")], capture_output=True, text=True)
    figures = json.loads(sample.stdout.strip().splitlines()[-1]) if sample.returncode == 0 else None
    if figures is not None:  # kept whole: the memory by battle and the counts the table leaves out
        (out / "sample.json").write_text(json.dumps(figures, indent=1))
    for figure, key, scale, target, holds in SAMPLE_ROWS:
        if figures is None:
            table.append((figure, "-", "-", "-", target, "the sample's bench failed: " + sample.stderr.strip()[-200:]))
            continue
        value = figures.get(key)
        value = value * scale if value is not None else None
        verdict = "-" if holds is None or value is None else ("met" if holds(value) else "MISSED")
        table.append((figure, number(value), "-", "-", target, verdict))
    widths = [max(len(str(row[i])) for row in table + [HEADER]) for i in range(len(HEADER))]
    for row in [HEADER, tuple("-" * w for w in widths)] + table:
        print("| " + " | ".join(str(cell).ljust(w) for cell, w in zip(row, widths)) + " |")
    return 0


HEADER = ("figure", "value", "baseline", "ratio", "target", "")

if __name__ == "__main__":
    sys.exit(main())
