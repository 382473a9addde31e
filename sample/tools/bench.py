#!/usr/bin/env python3
"""The sample's figures for `./dev bench`: a battle frame without drawing, its draw calls, the time from a warm start
to the lobby, and resident memory over many battles.

Usage: bench.py --client ORRIN --packer ORRIN_PACK --out DIR [--battles N]

Prints one JSON object. The sample is packed to be played by hand (no autoplay); orrin-script, beside the client,
plays the battles with bench.lua. A warm start is one from a filled data folder on the real clock.
"""

import argparse
import json
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

import play

LOBBY = "lobby: 6 heroes"
WARM_STARTS = 5
SETTLE = 10  # battles after which memory should stand still


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def battles(sample, count, draw):
    """Plays `count` battles in one client; returns per battle (frame times in us, draw calls, resident KiB)."""
    driver = Path(sample.client).with_name("orrin-script")
    # On the stepped clock the frames follow each other without waiting; os.clock in bench.lua times their work.
    command = [str(driver), "--package", str(sample.out / "package"), "--data", str(sample.data), "--step", play.STEP,
               "--size", play.SIZE]
    if draw:
        command += ["--screenshot", str(sample.out / "screens" / "bench.png")]
    command += [str(play.HERE / "bench.lua"), str(count)] + (["draw"] if draw else [])
    played = []
    with open(sample.runs / f"bench-{'draw' if draw else 'frames'}.log", "w") as errors:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors, text=True)
        for line in process.stdout:
            if not line.startswith("bench: battle "):
                continue
            parts = line.split()
            times = [int(value) for value in parts[3].split(",") if value]
            calls = [int(value) for value in parts[4].split(",") if value] if len(parts) > 4 else []
            played.append((times, calls, resident_kib(process.pid)))
        if process.wait() != 0:
            raise SystemExit(f"bench: orrin-script failed with {process.returncode}; see {errors.name}")
    return played


def warm_start(sample):
    """Seconds from the start of a client on a filled data folder to its lobby, on the real clock."""
    command = [sample.client, "--package", str(sample.out / "package"), "--data", str(sample.data), "--headless"]
    log = sample.runs / "warm.log"
    with open(log, "w") as errors:
        began = time.monotonic()
        process = subprocess.Popen(command, stderr=errors)
        try:
            while LOBBY not in log.read_text(errors="replace"):
                if process.poll() is not None:
                    raise SystemExit(f"bench: the client ended before the lobby; see {log}")
                time.sleep(play.WATCH_STEP)
            return time.monotonic() - began
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--battles", type=int, default=200)
    args = parser.parse_args()
    with play.Sample(args.out, args.client, args.packer, headless=False) as sample:
        sample.empty_data(True)
        (sample.out / "screens").mkdir(exist_ok=True)
        played = battles(sample, args.battles, draw=False)
        frames = [value for times, _, _ in played for value in times]
        memory = [kib for _, _, kib in played]
        drawn = battles(sample, 1, draw=True)
        calls = [value for _, per_frame, _ in drawn for value in per_frame]
        starts = [warm_start(sample) for _ in range(WARM_STARTS)]
    settled = memory[min(SETTLE, len(memory)) - 1]
    figures = {
        "battle_frame_median_ms": statistics.median(frames) / 1000,
        "battle_frame_p99_ms": percentile(frames, 0.99) / 1000,
        "battle_frames": len(frames),
        "battle_draw_calls_median": statistics.median(calls) if calls else None,
        "warm_start_to_lobby_s": statistics.median(starts),
        "battles": len(memory),
        "resident_after_settle_mib": settled / 1024,
        "resident_at_end_mib": memory[-1] / 1024,
        "resident_growth_after_settle": (memory[-1] - settled) / settled if settled else None,
        "resident_mib_by_battle": [round(kib / 1024, 2) for kib in memory[:: max(1, len(memory) // 20)]],
    }
    print(json.dumps(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
