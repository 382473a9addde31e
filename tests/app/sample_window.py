#!/usr/bin/env python3
"""The sample in its window, on an X server of the test's own, as a player meets it: the client opens the window on
a stepped clock and reaches the lobby; the window's pixels, as the X server holds them, are the headless client's
picture of the lobby within the rasteriser's tolerance; a real pointer click on the lobby's Battle button starts the
battle, and a later look at the window shows the arena.

Usage: sample_window.py --client ORRIN --packer ORRIN_PACK --out DIR

The looks at the window go to DIR/screens (window-lobby.png, window-arena.png), beside the headless picture
(headless-lobby.png). Exit 0 when all holds, 1 with what went wrong on standard error.
"""

import argparse
import signal
import struct
import subprocess
import sys
import time
from array import array
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "sample" / "tools"), str(ROOT / "tests" / "support")]

import pictures  # noqa: E402
import play  # noqa: E402
from display import VirtualDisplay  # noqa: E402

TITLE = "Orrin Sample"  # the window's title: the package's product name
WIDTH, HEIGHT = 1280, 720
LOBBY = "lobby: 6 heroes"
BATTLE_BEGINS = "play begin"  # the battle player's line as the arena starts playing
# The lobby's Battle button stands 250 right of and 180 below the middle of its 1280x720 canvas (the sample's
# init.lua); the pointer clicks its middle, in the window's units from its top left.
BATTLE_BUTTON = (WIDTH // 2 + 250, HEIGHT // 2 + 180)
HEADLESS_FRAMES = 1200  # enough for a first start to reach the lobby and stand there a while
PATIENCE = 120  # seconds for what comes from the servers and the window, on a loaded machine
STILL_AFTER = 0.5  # seconds between two looks at a window that stands still
# The rasteriser's tolerance: two drawings of one frame may differ by a little in a few pixels.
CHANNEL_TOLERANCE = 8
DIFFERENT_AT_MOST = 0.005  # the share of pixels that may differ by more than that
ARENA_CHANGES_AT_LEAST = 0.5  # the share of the lobby's pixels that the arena replaces


def xwd_pixels(window, environment):
    """The window's pixels as the X server holds them (xwd's dump): bytes R, G, B per pixel, top row first. Reads
    the dumps of a 24-bit true-colour screen, four bytes a pixel; anything else is a SystemExit."""
    dump = subprocess.run(["xwd", "-id", window, "-silent"], env=environment, capture_output=True, check=True).stdout
    head = struct.unpack(">25I", dump[:100])
    header_size, width, height = head[0], head[4], head[5]
    byte_order, bits_per_pixel, bytes_per_line, masks, colours = head[7], head[11], head[12], head[14:17], head[19]
    if bits_per_pixel != 32 or masks != (0xFF0000, 0xFF00, 0xFF):
        raise SystemExit(f"window: xwd gave {bits_per_pixel} bits a pixel, masks {masks}: not read here")
    start = header_size + colours * 12  # the colour map, 12 bytes an entry, comes before the pixels
    packed = b"".join(dump[start + y * bytes_per_line: start + y * bytes_per_line + width * 4] for y in range(height))
    red, green, blue = (2, 1, 0) if byte_order == 0 else (1, 2, 3)  # where each lies in a pixel's four bytes
    out = bytearray(width * height * 3)
    out[0::3], out[1::3], out[2::3] = packed[red::4], packed[green::4], packed[blue::4]
    return width, height, bytes(out)


def png_pixels(path):
    """A picture's pixels as bytes R, G, B, top row first."""
    width, height, channels, rows = pictures.read(path)
    out = bytearray()
    for row in rows:
        for x in range(width):
            out += row[x * channels: x * channels + 3]
    return width, height, bytes(out)


def share_different(a, b, tolerance):
    """The share of pixels of two same-sized pictures (bytes R, G, B) that differ by more than `tolerance` in a
    channel."""
    if a == b:
        return 0.0
    different = sum(1 for i in range(0, len(a), 3)
                    if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > tolerance)
    return different / (len(a) // 3)


class NeverCame(Exception):
    pass


def wait_for(what, found, deadline):
    while time.monotonic() < deadline:
        value = found()
        if value:
            return value
        time.sleep(play.WATCH_STEP * 10)
    raise NeverCame(f"never came: {what}")


class WindowedClient:
    """The client playing the sample in its window on `display`, on the stepped clock, its messages in `log`."""

    def __init__(self, sample, display, log):
        self.log, self.environment = log, display.environment()
        command = [sample.client, "--package", str(sample.out / "package"), "--data", str(sample.data), "--step",
                   play.STEP, "--size", f"{WIDTH}x{HEIGHT}"]
        with open(log, "w") as errors:
            self.process = subprocess.Popen(command, stderr=errors, env=self.environment)
        self.window = None

    def text(self):
        return self.log.read_text(errors="replace")

    def wait_for(self, what, deadline):
        def seen():
            if self.process.poll() is not None:
                raise NeverCame(f"the client ended ({self.process.returncode}) before {what}; see {self.log}")
            return what in self.text()
        wait_for(what, seen, deadline)

    def find_window(self, deadline):
        def found():
            done = subprocess.run(["xdotool", "search", "--name", f"^{TITLE}$"], env=self.environment,
                                  capture_output=True, text=True)
            return done.stdout.split()[0] if done.stdout.split() else None
        self.window = wait_for(f"a window named {TITLE}", found, deadline)

    def still_picture(self, deadline):
        """The window's pixels once two looks a moment apart agree."""
        def still():
            first = xwd_pixels(self.window, self.environment)
            time.sleep(STILL_AFTER)
            return first if xwd_pixels(self.window, self.environment) == first else None
        return wait_for("a window that stands still", still, deadline)

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", self.window, str(x), str(y), "click", "1"],
                       env=self.environment, check=True)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=PATIENCE)


def headless_lobby(sample, picture):
    """The headless client's picture of the lobby, on the same stepped clock, from an empty data folder."""
    command = [sample.client, "--package", str(sample.out / "package"), "--data", str(sample.data), "--headless",
               "--step", play.STEP, "--size", f"{WIDTH}x{HEIGHT}", "--frames", str(HEADLESS_FRAMES), "--screenshot",
               str(picture)]
    log = sample.runs / "headless-lobby.log"
    with open(log, "w") as errors:
        done = subprocess.run(command, stderr=errors, timeout=PATIENCE)
    text = log.read_text(errors="replace")
    problems = [f"headless: logged: {line}" for line in text.splitlines() if line.startswith(play.ERRORS)]
    if done.returncode != 0 or LOBBY not in text or not picture.exists():
        problems.append(f"headless: no picture of the lobby (exit {done.returncode}; log {log})")
    return problems


def play_in_the_window(sample, display, screens, headless):
    """What is wrong with a windowed start from the filled data folder: its lobby against the `headless` pixels (or
    None), then a click on Battle."""
    problems = []
    deadline = time.monotonic() + PATIENCE
    client = WindowedClient(sample, display, sample.runs / "window.log")
    try:
        client.find_window(deadline)
        client.wait_for(LOBBY, deadline)
        width, height, lobby = client.still_picture(deadline)
        pictures.write(screens / "window-lobby.png", width, height, lobby)
        if (width, height) != (WIDTH, HEIGHT):
            problems.append(f"the window is {width}x{height}, not {WIDTH}x{HEIGHT}")
        elif headless is not None:
            different = share_different(lobby, headless, CHANNEL_TOLERANCE)
            print(f"window: {different:.3%} of the lobby's pixels differ from the headless picture", file=sys.stderr)
            if different > DIFFERENT_AT_MOST:
                problems.append(f"the window's lobby differs from the headless picture in {different:.1%} of its "
                                f"pixels (see {screens})")
        if BATTLE_BEGINS in client.text():
            problems.append("the battle began before the click")
        client.click(*BATTLE_BUTTON)
        client.wait_for(BATTLE_BEGINS, deadline)
        # The arena moves: the look that counts is the first in which most of the lobby has gone.
        def arena():
            look = xwd_pixels(client.window, client.environment)
            changed = share_different(lobby, look[2], CHANNEL_TOLERANCE) if look[:2] == (width, height) else 1.0
            return look if changed >= ARENA_CHANGES_AT_LEAST else None
        pictures.write(screens / "window-arena.png", *wait_for("the arena in the window", arena, deadline))
        problems += pictures.flat_screens([screens / "window-arena.png"])
    except NeverCame as missing:
        problems.append(str(missing))
    finally:
        code = client.stop()
    if code != 0:
        problems.append(f"the windowed client exited with {code}")
    problems += [f"logged: {line}" for line in client.text().splitlines() if line.startswith(play.ERRORS)]
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with VirtualDisplay() as display, play.Sample(args.out, args.client, args.packer, headless=False) as sample:
        sample.empty_data(True)
        screens = sample.out / "screens"
        screens.mkdir(exist_ok=True)
        picture = screens / "headless-lobby.png"
        problems = headless_lobby(sample, picture)
        headless = None
        if picture.exists():
            width, height, headless = png_pixels(picture)
            if (width, height) != (WIDTH, HEIGHT):
                problems.append(f"the headless picture is {width}x{height}")
                headless = None
        problems += play_in_the_window(sample, display, screens, headless)
    for problem in problems:
        print(f"window: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
