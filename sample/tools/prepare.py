#!/usr/bin/env python3
"""Writes the sample's content folder for one run: the sample with its servers' ports filled in.

Usage: prepare.py SAMPLE OUT --mirror-a PORT --mirror-b PORT --game PORT [--autoplay]

Every text file of SAMPLE is copied to OUT with @MIRROR_A@, @MIRROR_B@, @GAME_PORT@ and @AUTOPLAY@ replaced; other
files are copied as they are. The servers, tools and tables folders stay out; the pictures, the music and the
buttons' click are made here (art.py), and the data tables are written from their readable source,
tables/heroes.json, into the bundle "gamescp" by the content tools' table writer.
"""

import argparse
import shutil
import sys
from pathlib import Path

import art

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "tables"))
import table_writer  # noqa: E402

TEXT = {".json", ".lua", ".scene", ".template", ".asset", ".txt"}


def tables(source, bundle):
    """Writes the data set of `source` into the bundle folder `bundle`. Each file gets the extension of a text
    asset, so that the asset keeps the file's whole name ("GameScheme.dsr"), by which the data set names it."""
    table_writer.main([str(source), str(bundle)])
    for file in list(bundle.iterdir()):
        file.rename(file.with_name(file.name + ".bytes"))
    (bundle / "bundle.json").write_text("{}")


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
        if relative.parts[0] in ("server", "tools", "tables") or not file.is_file():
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
    knock = out / "bundles/art/sound/ui/2001.mp3"
    art.click(knock / "click.wav")
    (knock / "bundle.json").write_text("{}")
    art.card(out / "bundles/heroart/card.png")
    # Each hero's card with the hero's mark, framed as the plain one.
    frame = (sample / "bundles/heroart/card.png.sprite").read_text()
    for hero in art.EMBLEMS:
        art.card(out / f"bundles/heroart/card{hero}.png", hero)
        (out / f"bundles/heroart/card{hero}.png.sprite").write_text(frame)
    art.white(out / "bundles/heroart/white.png")
    art.rage(out / "bundles/heroart/rage.png")
    art.backdrop(out / "bundles/heroart/backdrop.png")
    tables(sample / "tables" / "heroes.json", out / "bundles" / "gamescp")


if __name__ == "__main__":
    main()
