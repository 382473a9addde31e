#!/usr/bin/env python3
"""Plays the sample: starts its two mirrors and its game server on loopback, writes and packs its content for
their ports, runs the client, and stops the servers again.

Usage: play.py --client ORRIN --packer ORRIN_PACK --out DIR [--fresh] [--headless] [--check] [--fetch-nothing]
               [--lua FILE] [CLIENT OPTION ...]

The packed sample goes to DIR/package and DIR/mirror, the client's data to DIR/data (kept between runs unless --fresh
empties it first). Without --headless the client opens its window on the display and the player plays: the lobby's
Battle button starts a battle, and the sample plays until the window closes. With --headless the client runs without a
window on a stepped clock and plays itself through, and its pictures go to DIR/screens: battle.png (the battle's last
blow), then, from two more starts, updater.png and lobby.png (the latter by orrin-script, which must sit beside the
client). A headless play-through is always checked (--check): it fails unless the client quit by itself, the updater
asked both mirrors, the battle reached its end (and played again once, when the scripts' tap on Replay landed), its
report came in compressed frames, each picture shows its screen's background and no error was logged. With --fresh it
also fails unless the start fetched every bundle the package lacks and none that it holds, the script bundle stored
enciphered; with --fetch-nothing, when the start fetched any bundle (a start from a filled data folder has them all).
With --lua the client is `orrin-script` (given as --client), which boots on the package and then runs FILE in the game's
script machine; --check then wants only its success and no error logged. The exit code is the client's, or 1 for a
failed check.

The same steps serve the end-to-end runs (runs.py) as a library: `Sample` is the servers and the packed content,
`Sample.run` one start of the client.
"""

import argparse
import json
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path
from urllib.parse import urlsplit

import pictures

HERE = Path(__file__).resolve().parent
SAMPLE = HERE.parent
STEP = "0.016666667"
SIZE = "1280x720"  # the screen of a run by orrin-script, whose scripts tap the screen as a finger would
FRAMES = "36000"  # ten stepped minutes: the scripts quit at the battle's end, this bounds a run gone wrong
PATIENCE = 20  # seconds for a server to say its port
UPDATER_FRAMES = 4  # the updater's screen stands for its first frames, whatever it then finds
WATCH_STEP = 0.01  # seconds between two looks at a running client
ERRORS = ("[Error]", "[Exception]", "[Assert]")
VERSION = "/cfg/update.json"  # the version description, which the updater asks of every mirror
SCREENS = ("updater.png", "lobby.png", "battle.png")
BATTLE_END = re.compile(r"battle: (left|right) won in \d+ rounds")  # what the scripts say at the battle's end
PLATFORM = "Android"  # the platform folder of the package, the data folder and the mirror
SCRIPTS = "luascript.zip"  # the script bundle, enciphered
SCRIPT_TEXT = b"RegistMessageFunction"  # words of the sample's scripts, which a stored copy must not show


def start(arguments, port_file):
    port_file.unlink(missing_ok=True)
    process = subprocess.Popen([sys.executable] + arguments)
    deadline = time.monotonic() + PATIENCE
    while not port_file.exists() or not port_file.read_text():
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            raise SystemExit(f"play: {arguments[0]} did not start")
        time.sleep(0.05)
    return process, port_file.read_text()


def dead_port():
    """A loopback port on which nothing listens: a mirror that is down."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return str(probe.getsockname()[1])


@dataclass
class Result:
    returncode: int
    log: str  # what the client wrote to its standard error
    killed: bool = False
    seen_at: float = None  # when the watched text appeared, in seconds after the start
    compressed: int = 0  # compressed frames the game server sent during the start

    def errors(self):
        return [line for line in self.log.splitlines() if line.startswith(ERRORS)]


class Sample:
    """The sample's servers and its content packed for their ports, in the folder `out`.

    dead names a mirror ("a" or "b") that is down; faults seeds the faults of the live mirror(s) (mirror.py);
    drop_once makes the game server close the first link after its welcome. screen, WxH, is the size of a headless
    run's screen (the client's own, 1280x720, when not given)."""

    def __init__(self, out, client, packer, headless=True, dead=None, faults=None, drop_once=False, screen=None):
        self.out = Path(out).resolve()
        self.client, self.packer, self.headless, self.screen = client, packer, headless, screen
        self.runs = self.out / "run"
        self.runs.mkdir(parents=True, exist_ok=True)
        self.servers, self.ports = [], {}
        try:
            for name in ("a", "b"):
                if name == dead:
                    self.ports[name] = dead_port()
                    continue
                self.request_log(name).write_text("")
                arguments = [str(SAMPLE / "server" / "mirror.py"), str(self.out / "mirror"),
                             str(self.runs / f"mirror-{name}"), "--log", str(self.request_log(name))]
                if faults is not None:
                    arguments += ["--faults", str(faults)]
                process, self.ports[name] = start(arguments, self.runs / f"mirror-{name}")
                self.servers.append(process)
            self.game_log.write_text("")
            game = [str(SAMPLE / "server" / "game_server.py"), str(self.runs / "game"), "--log", str(self.game_log)]
            process, self.ports["game"] = start(game + (["--drop-once"] if drop_once else []), self.runs / "game")
            self.servers.append(process)
            self.prepare()
            self.pack()
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *error):
        self.close()

    def close(self):
        for process in self.servers:
            process.terminate()
        for process in self.servers:
            process.wait()
        self.servers = []

    @property
    def source(self):
        return self.out / "source"

    @property
    def data(self):
        return self.out / "data"

    @property
    def game_log(self):
        return self.runs / "game.log"

    def mirrors_not_asked(self):
        """The live mirrors that no start has asked for the version description since the last
        `forget_requests`: the updater races them all."""
        return [name for name in ("a", "b") if self.request_log(name).exists()
                and not any(path.startswith(VERSION) for path in self.request_log(name).read_text().split())]

    def catalogue(self, folder):
        """The bundles the catalogue in `folder` lists, by their catalogue names."""
        path = folder / "files.txt"
        return set(json.loads(path.read_text()).get("list", {})) if path.exists() else set()

    def first_start_problems(self):
        """What is wrong with what a start from an empty data folder fetched: every bundle that the package lacks,
        and none that it holds; the script bundle among them, and stored enciphered."""
        remote = urlsplit(json.loads((self.source / "update.json").read_text())["files_url"]).path
        listed = self.catalogue(self.out / "mirror" / Path(remote).parent.relative_to("/"))
        packaged = self.catalogue(self.out / "package" / "streaming" / "AssetBundles" / PLATFORM)
        fetched = {path.split("/", 4)[4] for path in self.bundles_fetched()}
        problems = [f"the first start fetched the packaged {name}" for name in sorted(fetched & packaged)]
        problems += [f"the first start never fetched {name}" for name in sorted(listed - packaged - fetched)]
        scripts = self.data / "AssetBundles" / PLATFORM / SCRIPTS
        if SCRIPTS not in fetched or not scripts.exists():
            problems.append(f"the first start did not download {SCRIPTS}")
        elif SCRIPT_TEXT in scripts.read_bytes():
            problems.append(f"{SCRIPTS} is stored in the clear")
        return problems

    def compressed_frames(self):
        """The compressed frames the game server has sent, as it logged them."""
        return self.game_log.read_text().count("compressed ") if self.game_log.exists() else 0

    def bundles_fetched(self):
        """The bundles the live mirrors were asked for since the last `forget_requests`."""
        return sorted({path.split("?")[0] for path in self.requests() if path.startswith("/res/")})

    def request_log(self, mirror):
        return self.runs / f"mirror-{mirror}.log"

    def requests(self):
        """Every path the live mirrors were asked for since the last `forget_requests`."""
        paths = []
        for name in ("a", "b"):
            if self.request_log(name).exists():
                paths += self.request_log(name).read_text().split()
        return paths

    def forget_requests(self):
        for name in ("a", "b"):
            if self.request_log(name).exists():
                self.request_log(name).write_text("")

    def prepare(self):
        """Writes the content folder for the servers' ports."""
        command = [sys.executable, str(HERE / "prepare.py"), str(SAMPLE), str(self.source), "--mirror-a",
                   self.ports["a"], "--mirror-b", self.ports["b"], "--game", self.ports["game"]]
        subprocess.run(command + (["--autoplay"] if self.headless else []), check=True)

    def pack(self):
        """Packs the content folder into the package and the mirror; returns the packer's summary line."""
        done = subprocess.run([self.packer, str(self.source), str(self.out)], check=True, capture_output=True,
                              text=True)
        return done.stdout.strip()

    def command(self, lua=None, options=(), frames=FRAMES, picture="battle.png"):
        """The client's command line: booting on the package, then running `lua` (orrin-script), or playing; a
        headless run stops after `frames` at most and writes its last frame to screens/`picture`."""
        command = [self.client, "--package", str(self.out / "package"), "--data", str(self.data)]
        if lua:
            command += ["--step", STEP, "--size", SIZE, str(lua)]
        elif self.headless:
            screens = self.out / "screens"
            screens.mkdir(exist_ok=True)
            command += ["--headless", "--step", STEP, "--frames", str(frames), "--screenshot", str(screens / picture)]
            if self.screen:
                command += ["--size", self.screen]
        return command + list(options)

    def pictures(self):
        """Pictures the updater's screen and the lobby, beside the battle's of a headless run; says what failed.
        The lobby is pictured by orrin-script, found beside the client, running lobby.lua."""
        problems = []
        runs = (("updater.png", [*self.command(None, (), UPDATER_FRAMES, "updater.png")]),
                ("lobby.png", self.lobby_command("lobby.png")))
        for picture, command in runs:
            target = self.out / "screens" / picture
            target.unlink(missing_ok=True)
            with open(self.runs / f"{picture}.log", "w") as errors:
                done = subprocess.run(command, stderr=errors, stdout=errors)
            if done.returncode != 0 or not target.exists():
                problems.append(f"no picture {picture} (exit {done.returncode}; log {self.runs / picture}.log)")
        shot = [self.out / "screens" / name for name in SCREENS if (self.out / "screens" / name).exists()]
        return problems + pictures.flat_screens(shot)

    def lobby_command(self, picture, size=SIZE):
        """orrin-script, found beside the client, picturing the lobby (lobby.lua) on a screen of `size` to
        screens/`picture`."""
        driver = Path(self.client).with_name("orrin-script")
        return [str(driver), "--package", str(self.out / "package"), "--data", str(self.data), "--step", STEP,
                "--size", size, "--screenshot", str(self.out / "screens" / picture), str(HERE / "lobby.lua")]

    def empty_data(self, fresh):
        if fresh:
            shutil.rmtree(self.data, ignore_errors=True)
        self.data.mkdir(exist_ok=True)

    def run(self, fresh=False, lua=None, options=(), kill_after=None, log_name="client.log", watch=None,
            picture="battle.png"):
        """One start of the client, its messages kept; a headless one writes its last frame to screens/`picture`.
        With kill_after, it is killed (SIGKILL) that many seconds after it started, unless it ended before. With
        watch, the result says when that text first appeared in its messages, in seconds after the start."""
        self.empty_data(fresh)
        log = self.runs / log_name
        killed, seen_at = False, None
        compressed = self.compressed_frames()
        with open(log, "w") as errors:
            began = time.monotonic()
            process = subprocess.Popen(self.command(lua, options, picture=picture), stderr=errors)
            while process.poll() is None:
                now = time.monotonic() - began
                if kill_after is not None and now >= kill_after:
                    process.send_signal(signal.SIGKILL)
                    process.wait()
                    killed = True
                    break
                if watch and seen_at is None and watch in log.read_text(errors="replace"):
                    seen_at = now
                time.sleep(WATCH_STEP)
        text = log.read_text(errors="replace")
        if watch and seen_at is None and watch in text:
            seen_at = time.monotonic() - began
        return Result(process.returncode, text, killed, seen_at, self.compressed_frames() - compressed)


def problems_of(result, battle=True):
    """What is wrong with a run that should have played through."""
    problems = []
    if result.returncode != 0:
        problems.append(f"the client exited with {result.returncode}")
    if battle and not BATTLE_END.search(result.log):
        problems.append("the battle never reached its end")
    if battle and not result.compressed:
        problems.append("the game server sent no compressed frame")
    if battle and "arena: the battle plays again" not in result.log:
        problems.append("the tap on Replay never played the battle again")
    return problems + [f"logged: {line}" for line in result.errors()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--fresh", action="store_true")
    parser.add_argument("--headless", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--fetch-nothing", action="store_true")
    parser.add_argument("--lua")
    args, client_options = parser.parse_known_args()
    # Without a display the exit code is the one word a play-through has to say how it went.
    check = args.check or (args.headless and not args.lua)
    with Sample(args.out, args.client, args.packer, headless=args.headless) as sample:
        if not check:
            # A person plays: the client's messages go straight to the terminal.
            sample.empty_data(args.fresh)
            return subprocess.run(sample.command(args.lua, client_options)).returncode
        sample.forget_requests()
        result = sample.run(fresh=args.fresh, lua=args.lua, options=client_options)
        problems = problems_of(result, battle=not args.lua)
        if not args.lua:
            problems += [f"the updater never asked mirror {name}" for name in sample.mirrors_not_asked()]
        if args.fresh and not args.lua:
            problems += sample.first_start_problems()
        if args.fetch_nothing and sample.bundles_fetched():
            problems.append(f"a start from the filled data folder fetched {sample.bundles_fetched()}")
        if sample.headless and not args.lua:
            problems += sample.pictures()
        for problem in problems:
            print(f"play: {problem}", file=sys.stderr)
        if problems:
            print(f"play: the client's log is {sample.runs / 'client.log'}", file=sys.stderr)
        elif not args.lua:
            print("play: the battle reached its end and no error was logged", file=sys.stderr)
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
