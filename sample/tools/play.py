#!/usr/bin/env python3
"""Plays the sample: starts its two mirrors and its game server on loopback, writes and packs its content for
their ports, runs the client, and stops the servers again.

Usage: play.py --client ORRIN --packer ORRIN_PACK --out DIR [--fresh] [--headless] [--check] [--lua FILE]
               [CLIENT OPTION ...]

The packed sample goes to DIR/package and DIR/mirror, the client's data to DIR/data (kept between runs unless
--fresh empties it first). With
--headless the client runs without a window on a stepped clock and plays itself through; its last frame goes to
DIR/screens/last.png. With --check the run fails unless the client quit by itself, the battle reached its end and no
error was logged. With --lua the client is `orrin-script` (given as --client), which boots on the package and then
runs FILE in the game's script machine; --check then wants only its success and no error logged. The exit code is
the client's, or 1 for a failed check.
"""

import argparse
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SAMPLE = HERE.parent
STEP = "0.016666667"
FRAMES = "3600"  # a stepped minute
PATIENCE = 20  # seconds for a server to say its port


def start(arguments, port_file):
    port_file.unlink(missing_ok=True)
    process = subprocess.Popen([sys.executable] + arguments)
    deadline = time.monotonic() + PATIENCE
    while not port_file.exists() or not port_file.read_text():
        if process.poll() is not None or time.monotonic() > deadline:
            raise SystemExit(f"play: {arguments[0]} did not start")
        time.sleep(0.05)
    return process, port_file.read_text()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--fresh", action="store_true")
    parser.add_argument("--headless", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--lua")
    args, client_options = parser.parse_known_args()
    out = Path(args.out).resolve()
    runs = out / "run"
    runs.mkdir(parents=True, exist_ok=True)
    mirror = out / "mirror"
    servers = []
    try:
        for name in ("a", "b"):
            process, port = start([str(SAMPLE / "server" / "mirror.py"), str(mirror), str(runs / f"mirror-{name}")],
                                  runs / f"mirror-{name}")
            servers.append(process)
            if name == "a":
                mirror_a = port
            else:
                mirror_b = port
        process, game = start([str(SAMPLE / "server" / "game_server.py"), str(runs / "game")], runs / "game")
        servers.append(process)
        prepare = [sys.executable, str(HERE / "prepare.py"), str(SAMPLE), str(out / "source"), "--mirror-a", mirror_a,
                   "--mirror-b", mirror_b, "--game", game] + (["--autoplay"] if args.headless else [])
        subprocess.run(prepare, check=True)
        subprocess.run([args.packer, str(out / "source"), str(out)], check=True, stdout=subprocess.DEVNULL)
        if args.fresh:
            shutil.rmtree(out / "data", ignore_errors=True)
        (out / "data").mkdir(exist_ok=True)
        command = [args.client, "--package", str(out / "package"), "--data", str(out / "data")]
        if args.lua:
            command += ["--step", STEP, args.lua]
        elif args.headless:
            screens = out / "screens"
            screens.mkdir(exist_ok=True)
            command += ["--headless", "--step", STEP, "--frames", FRAMES, "--screenshot", str(screens / "last.png")]
        command += client_options
        log = runs / "client.log"
        with open(log, "w") as errors:
            result = subprocess.run(command, stderr=errors if args.check else None)
        if not args.check:
            return result.returncode
        text = log.read_text(errors="replace")
        problems = []
        if result.returncode != 0:
            problems.append(f"the client exited with {result.returncode}")
        if "battle: " not in text and not args.lua:
            problems.append("the battle never reached its end")
        logged = [line for line in text.splitlines() if line.startswith(("[Error]", "[Exception]", "[Assert]"))]
        problems += [f"logged: {line}" for line in logged]
        for problem in problems:
            print(f"play: {problem}", file=sys.stderr)
        if problems:
            print(f"play: the client's log is {log}", file=sys.stderr)
        return 1 if problems else 0
    finally:
        for process in servers:
            process.terminate()
        for process in servers:
            process.wait()


if __name__ == "__main__":
    sys.exit(main())
