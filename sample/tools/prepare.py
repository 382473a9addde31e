#!/usr/bin/env python3
"""Writes the sample's content folder for one run: the sample with its servers' ports filled in.

Usage: prepare.py SAMPLE OUT --mirror-a PORT --mirror-b PORT --game PORT [--autoplay]

Every text file of SAMPLE is copied to OUT with @MIRROR_A@, @MIRROR_B@, @GAME_PORT@ and @AUTOPLAY@ replaced; other
files are copied as they are. The servers and tools folders stay out; the pictures and the music are made
here (art.py).
"""

import argparse
import shutil
from pathlib import Path

import art

TEXT = {".json", ".lua", ".scene", ".template", ".asset", ".txt"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sample")
    parser.add_argument("out")
    parser.add_argument("--mirror-a", required=True)
    parser.add_argument("--mirror-b", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--autoplay", action="store_true")
    args = parser.parse_args()
    values = {"@MIRROR_A@": args.mirror_a, "@MIRROR_B@": args.mirror_b, "@GAME_PORT@": args.game,
              "@AUTOPLAY@": "true" if args.autoplay else "false"}
    sample, out = Path(args.sample), Path(args.out)
    if out.exists():
        shutil.rmtree(out)
    for file in sorted(sample.rglob("*")):
        relative = file.relative_to(sample)
        if relative.parts[0] in ("server", "tools") or not file.is_file():
            continue
        target = out / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if file.suffix in TEXT:
            text = file.read_text()
            for key, value in values.items():
                text = text.replace(key, value)
            target.write_text(text)
        else:
            shutil.copyfile(file, target)
    art.splash(out / "updatehero1.png")
    music = out / "bundles/art/sound/bgm/1001.mp3"
    art.tune(music / "tune.wav")
    (music / "bundle.json").write_text("{}")
    art.card(out / "bundles/heroart/card.png")
    art.white(out / "bundles/heroart/white.png")
    art.rage(out / "bundles/heroart/rage.png")


if __name__ == "__main__":
    main()
