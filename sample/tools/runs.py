#!/usr/bin/env python3
"""The sample's end-to-end runs, each a few starts of the headless client against the sample's servers.

Usage: runs.py RUN --client ORRIN --packer ORRIN_PACK --out DIR [--seed N]

  update     A start from an empty data folder, then one from the filled folder that fetches nothing but the
             version description; then one script is changed on the mirror, and the next start fetches that bundle
             and what lists it, and nothing else, and runs the changed script.
  faults     Mirror a is down and mirror b cuts or corrupts some answers. The client is killed (SIGKILL) at a
             handful of moments of its first start, drawn from the seed; after each, the next start reaches the
             lobby. No start ever opens a damaged bundle.
  reconnect  The game server drops the link right after its welcome; the scripts hear of it, connect again and
             play the battle.
  signin     The platform's account service refuses the sign-in: the scripts say so and quit, and the game server
             never hears from them.
  damaged    After a first start, the stored script bundle is damaged in turn: one byte flipped, the file gone, a file
             that is no bundle in its place. Each next start fetches it once, stores the served bytes and reaches the
             lobby.
  sizes      The sample on screens of 1280x720, the size it is laid out for, and of 960x540, 1440x810 and
             1280x800: at the battle's end, under every card that stands, its energy bar, found by its colour,
             lines up with the card's left edge and stands just below it; the lobby's Battle button is where the
             1280x720 lobby has it, scaled with the screen as far as the whole lobby fits.

The exit code is 0 when the run holds, 1 otherwise, with what went wrong on standard error.
"""

import argparse
import hashlib
import json
import random
import shutil
import subprocess
import sys

import pictures
import play

UPDATE_MARK = "sample: the updated script runs"
LOBBY = "lobby: 6 heroes"
KILLS = 4  # moments of a first start at which the client is killed
DAMAGE = ("cannot open the bundle", "cannot load", "does not match its CRC", "not a bundle")


def update(sample, seed):
    problems = play.problems_of(sample.run(fresh=True))
    sample.forget_requests()
    problems += [f"second start: {p}" for p in play.problems_of(sample.run())]
    # With nothing changed, a start asks only for the version description.
    asked = sorted({path.split("?")[0] for path in sample.requests()} - {"/cfg/update.json"})
    if asked:
        problems.append(f"the second start fetched {asked}")

    # A content update touches the mirror alone: the installed package stays as it was. The catalogue is cached by
    # its address, so new content is published under the next number.
    script = sample.source / "bundles" / "luascript" / "init.lua"
    script.write_text(script.read_text() + f'\nprint("{UPDATE_MARK}")\n')
    update_json = sample.source / "update.json"
    update_json.write_text(update_json.read_text().replace("/resource/1/files.txt", "/resource/2/files.txt"))
    installed = sample.out / "installed"
    shutil.rmtree(installed, ignore_errors=True)
    shutil.copytree(sample.out / "package", installed)
    summary = sample.pack()
    shutil.rmtree(sample.out / "package")
    installed.rename(sample.out / "package")
    sample.forget_requests()
    result = sample.run()
    problems += [f"updated start: {p}" for p in play.problems_of(result)]
    if UPDATE_MARK not in result.log:
        problems.append("the updated script did not run")
    fetched = sample.bundles_fetched()
    # The changed bundle, and the manifest that lists it, may come; nothing else.
    others = [path for path in fetched if not path.endswith(("/luascript.zip", "/Android"))]
    if not any(path.endswith("/luascript.zip") for path in fetched):
        problems.append(f"the changed scripts were not fetched (packer: {summary}; fetched: {fetched})")
    if others:
        problems.append(f"the updated start also fetched {others}")
    return problems


def damaged_files(data):
    """Stored bundles whose bytes are not what the data folder's catalogues promise. A background download grows in
    its cache entry until its check passes, so only the cache entries that the cache's catalogue lists count."""
    damaged = []
    for folder, catalogue in ((data / "AssetBundles" / "Android", "files.txt"), (data / "NewCaching", "ncfiles.txt")):
        path = folder / catalogue
        rows = json.loads(path.read_text()).get("list", {}) if path.exists() else {}
        for name, row in sorted(rows.items()):
            stored = folder / name / row[1] / "__data" if catalogue == "ncfiles.txt" else folder / name
            if stored.is_file() and hashlib.md5(stored.read_bytes()).hexdigest() != row[1]:
                damaged.append(str(stored.relative_to(data)))
    return damaged


def damage_in(result):
    return [line for line in result.log.splitlines() if any(mark in line for mark in DAMAGE)]


def faults(sample, seed):
    draw = random.Random(seed)
    problems = []
    first = sample.run(fresh=True, log_name="reference.log", watch=LOBBY)
    if LOBBY not in first.log:
        problems.append("a first start against the faulty mirror never reached the lobby")
    problems += [f"reference start opened damage: {line}" for line in damage_in(first)]
    for kill in range(KILLS):
        moment = draw.uniform(0.02, 1.0) * (first.seen_at or 1.0)
        killed = sample.run(fresh=True, kill_after=moment, log_name=f"killed-{kill}.log")
        problems += [f"killed at {moment:.2f} s: left damage: {name}" for name in damaged_files(sample.data)]
        after = sample.run(log_name=f"after-{kill}.log")
        if not killed.killed:
            problems.append(f"the start to be killed at {moment:.2f} s had ended before")
        where = f"killed at {moment:.2f} s"
        if LOBBY not in after.log:
            problems.append(f"{where}: the next start never reached the lobby (log {sample.runs}/after-{kill}.log)")
        problems += [f"{where}: opened damage: {line}" for line in damage_in(killed) + damage_in(after)]
        problems += [f"{where}: stored damage: {name}" for name in damaged_files(sample.data)]
    return problems


def flip_middle_byte(path):
    body = bytearray(path.read_bytes())
    body[len(body) // 2] ^= 0x01
    path.write_bytes(bytes(body))


STORED_DAMAGE = {
    "one byte flipped": flip_middle_byte,
    "the file gone": lambda path: path.unlink(),
    "no bundle in its place": lambda path: path.write_text("not a bundle\n"),
}


def damaged(sample, seed):
    problems = []
    first = sample.run(fresh=True, log_name="first.log", watch=LOBBY)
    if LOBBY not in first.log:
        return ["the first start never reached the lobby"]
    scripts = sample.data / "AssetBundles" / play.PLATFORM / play.SCRIPTS
    for name, damage in STORED_DAMAGE.items():
        damage(scripts)
        sample.forget_requests()
        log_name = "damaged-" + name.replace(" ", "-") + ".log"
        result = sample.run(log_name=log_name, watch=LOBBY)
        where = f"{play.SCRIPTS} with {name}"
        if LOBBY not in result.log:
            problems.append(f"{where}: the next start never reached the lobby (log {sample.runs}/{log_name})")
        fetched = [path for path in sample.requests() if path.split("?")[0].endswith("/" + play.SCRIPTS)]
        if len(fetched) != 1:
            problems.append(f"{where}: the next start fetched it {len(fetched)} times, not once")
        problems += [f"{where}: still stored damaged: {path}" for path in damaged_files(sample.data)]
        if not scripts.exists():
            problems.append(f"{where}: the next start did not store it again")
    return problems


def reconnect(sample, seed):
    result = sample.run(fresh=True)
    problems = play.problems_of(result)
    if "the link was lost" not in result.log:
        problems.append("the scripts never heard that the link was lost")
    if result.log.count(LOBBY) < 2:
        problems.append("the scripts never came back to the lobby after the drop")
    return problems


def signin(sample, seed):
    result = sample.run(fresh=True, options=["--set", "desktop.loginSucceeds=false"])
    problems = [f"logged: {line}" for line in result.errors()]
    if result.returncode != 0:
        problems.append(f"the client exited with {result.returncode}")
    if "login failed" not in result.log:
        problems.append("the scripts never heard that the sign-in failed")
    if "link opened" in sample.game_log.read_text() or LOBBY in result.log:
        problems.append("the scripts went to the game server without an account")
    return problems


LAID_OUT_FOR = (1280, 720)  # the screen the sample's canvases and the arena's HUDs are laid out on
# Smaller and larger of the same shape, and one of another shape, taller, on which the arena's camera keeps its
# height (and the lobby its width).
OTHER_SIZES = ((960, 540), (1440, 810), (1280, 800))
ENERGY_BAR = (92, 158, 255)  # a HUD's energy bar (mp_bar of the arena's hud.template)
BUTTON = (217, 140, 38)  # the sample's buttons (ui.lua)
COLOUR_TOLERANCE = 8  # in each channel, for the sampling's rounding and blending at edges
# A card is its hero's colour, shaded from its frame (150 in 255) to the full colour; its mark and name are darker.
CARD_SHADES = (0.55, 1.02)
CARD_AT_LEAST = 0.01  # of the screen's pixels: smaller patches of a hero's colour are no card
BAR_AT_LEAST = (10, 2)  # pixels wide and high: smaller patches of the bars' blue are no bar
PLACE_TOLERANCE = 6  # pixels: a bar is a little wider than its card, and edges blend
BUTTON_TOLERANCE = 3  # pixels


def near(pixel, colour):
    return all(abs(a - b) <= COLOUR_TOLERANCE for a, b in zip(pixel, colour))


def hero_colours():
    """The heroes' colours from the sample's table, in 0-255, by hero name: the scripts tint each card with one."""
    table = json.loads((play.SAMPLE / "tables" / "heroes.json").read_text())
    return {hero["name"]: tuple(255 * c for c in hero["colour"])
            for records in table["files"] for hero in records["records"]}


def card_or_bar(heroes):
    """Names a pixel: "bar" for the energy bars' blue, a hero's name for a shade of that hero's colour, or None."""
    def kind_of(pixel):
        if near(pixel, ENERGY_BAR):
            return "bar"
        for name, colour in heroes.items():
            shade = sum(p * c for p, c in zip(pixel, colour)) / sum(c * c for c in colour)
            if CARD_SHADES[0] <= shade <= CARD_SHADES[1] and near(pixel, [shade * c for c in colour]):
                return name
        return None
    return kind_of


def bars_off_their_cards(picture, heroes):
    """The energy bars in `picture` and what is wrong with where they stand: each must have a card above it, its
    bottom edge just over the bar and its left edge on the bar's, since a bar fills from its left end."""
    width, height, found = pictures.regions(picture, card_or_bar(heroes))
    bars = [bar for bar in found.pop("bar", [])
            if bar.right - bar.left + 1 >= BAR_AT_LEAST[0] and bar.height >= BAR_AT_LEAST[1]]
    cards = [card for patches in found.values() for card in patches if card.area >= CARD_AT_LEAST * width * height]
    problems = []
    for bar in bars:
        if not any(card.bottom < bar.top <= card.bottom + card.height / 4
                   and abs(card.left - bar.left) <= PLACE_TOLERANCE for card in cards):
            problems.append(f"{picture.name}: the bar at ({bar.left}, {bar.top}) stands under no card "
                            f"(cards' lower left corners: {[(card.left, card.bottom) for card in cards]})")
    return bars, problems


def button_edges(picture):
    """The left, top, right and bottom edges of the largest patch of the buttons' colour in `picture`, or None."""
    _, _, found = pictures.regions(picture, lambda pixel: "button" if near(pixel, BUTTON) else None)
    button = max(found.get("button", []), key=lambda patch: patch.area, default=None)
    return button and (button.left, button.top, button.right + 1, button.bottom + 1)


def scaled(edges, screen):
    """Edges on the laid-out screen, scaled about its middle to `screen` as far as the whole layout fits."""
    scale = min(screen[0] / LAID_OUT_FOR[0], screen[1] / LAID_OUT_FOR[1])
    return [screen[axis] / 2 + (edge - LAID_OUT_FOR[axis] / 2) * scale for edge, axis in zip(edges, (0, 1, 0, 1))]


def sizes(sample, seed):
    problems, bars_laid_out, button_laid_out = [], None, None
    heroes = hero_colours()
    for screen in (LAID_OUT_FOR,) + OTHER_SIZES:
        size = "x".join(map(str, screen))
        battle, lobby = f"battle-{size}.png", f"lobby-{size}.png"
        result = sample.run(fresh=screen == LAID_OUT_FOR, options=["--size", size], picture=battle,
                            log_name=f"{battle}.log")
        problems += [f"{size}: {p}" for p in play.problems_of(result)]
        bars, misplaced = bars_off_their_cards(sample.out / "screens" / battle, heroes)
        problems += misplaced
        if bars_laid_out is None:
            bars_laid_out = len(bars)
        if not bars or len(bars) != bars_laid_out:
            problems.append(f"{size}: {len(bars)} energy bars at the battle's end, against {bars_laid_out} on the "
                            f"screen the sample is laid out for")

        with open(sample.runs / f"{lobby}.log", "w") as errors:
            done = subprocess.run(sample.lobby_command(lobby, size), stderr=errors, stdout=errors)
        button = button_edges(sample.out / "screens" / lobby) if done.returncode == 0 else None
        if button is None:
            problems.append(f"{size}: no lobby with a Battle button (exit {done.returncode}; log "
                            f"{sample.runs / lobby}.log)")
        elif button_laid_out is None:
            button_laid_out = button
        elif any(abs(a - b) > BUTTON_TOLERANCE for a, b in zip(button, scaled(button_laid_out, screen))):
            expected = [round(edge) for edge in scaled(button_laid_out, screen)]
            problems.append(f"{size}: the lobby's Battle button spans {list(button)}, not {expected}")
    return problems


# The runs that judge logs, fetches and stored files, not pictures, play on a screen of a quarter of the pixels:
# the software rasteriser's drawing was two thirds of each start's work. The canvases scale with the screen (the
# sizes run holds them to it), so the scripts' taps land as they do at the size the sample is laid out for.
SMALL_SCREEN = "640x360"

RUNS = {"update": (update, {"screen": SMALL_SCREEN}), "faults": (faults, {"dead": "a", "screen": SMALL_SCREEN}),
        "reconnect": (reconnect, {"drop_once": True, "screen": SMALL_SCREEN}),
        "signin": (signin, {"screen": SMALL_SCREEN}), "damaged": (damaged, {"screen": SMALL_SCREEN}),
        "sizes": (sizes, {})}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("run", choices=sorted(RUNS))
    parser.add_argument("--client", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=20261229)
    args = parser.parse_args()
    run, settings = RUNS[args.run]
    if args.run == "faults":
        settings = dict(settings, faults=args.seed)
    with play.Sample(args.out, args.client, args.packer, **settings) as sample:
        problems = run(sample, args.seed)
    for problem in problems:
        print(f"runs {args.run}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
