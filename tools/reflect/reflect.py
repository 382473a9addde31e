#!/usr/bin/python3
"""Generates one source folder's reflection tables (see src/core/registry.h) from its headers.

    reflect.py --folder NAME --dir DIR --root ROOT --units DIR --registration FILE.cpp [--index FILE.txt]
               [--hooked FILE.json] [--include DIR]... [--reach all|public|none] [--hooks on|off] [--depfile FILE]

Reads headers only, every one under DIR with libclang and what they include: the folder's .cpp files are the check
command's (check.py), so that an edit of one never reruns the generator. Checks that each method of a hookable class
defined inside its class begins with its HOOK. Then writes, each only when its text changed: a unit of tables per
header (UNITS/<the header's path under DIR, with .cpp for .h>), the registration that names them all, the index of
the folder's script surface, and HOOKED, the record from which check.py checks the definitions outside the classes
(the methods that must begin with a HOOK, and the folder's classes). ROOT is the include root that the tables'
#include lines are relative to; the depfile names every header the tables were made from. Exit status 1, with
"file:line: error: ..." lines, on a fault, and then nothing is written.
"""

from __future__ import annotations

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit  # noqa: E402
import hook_check  # noqa: E402
import output  # noqa: E402
from model import GenerationError  # noqa: E402
from parse import parse_folder  # noqa: E402


def arguments(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--units", required=True)
    parser.add_argument("--registration", required=True)
    parser.add_argument("--index")
    parser.add_argument("--hooked")
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--define", action="append", default=[])
    parser.add_argument("--reach", choices=("all", "public", "none"), default="all")
    parser.add_argument("--hooks", choices=("on", "off"), default="on")
    parser.add_argument("--depfile")
    parser.add_argument("--lenient", action="store_true",
                        help="leave out members that cannot be bound, with a warning, instead of failing")
    return parser.parse_args(argv)


def run(argv: list[str]) -> int:
    args = arguments(argv)
    includes = [args.root] + args.include
    try:
        folder = parse_folder(args.folder, args.dir, args.root, includes, args.reach, args.hooks == "on",
                              [f"-D{d}" for d in args.define], args.lenient)
    except GenerationError as fault:
        print(f"{fault}\nreflect: the tables of {args.folder} were not generated", file=sys.stderr)
        return 1
    units = emit.units_of(folder)
    written = {unit_path(args, unit.header): emit.render_unit(unit, folder) for unit in units}
    for path, text in written.items():
        output.write_if_changed(path, text)
    output.remove_stale(args.units, ".cpp", set(written))
    output.write_if_changed(args.registration, emit.render_registration(folder, units))
    if args.index:
        output.write_if_changed(args.index, emit.render_index(folder))
    if args.hooked:
        known = frozenset(cls.cpp[2:] for cls in folder.classes if not cls.instance)
        output.write_if_changed(args.hooked, hook_check.record(folder.hooked_definitions, known))
    if args.depfile:
        dependencies = sorted(folder.included_files) + [os.path.join(args.root, header) for header in folder.headers]
        dependencies += [os.path.join(args.root, header) for header in folder.declared_elsewhere.values()]
        output.write_depfile(args.depfile, args.registration, dependencies)
    return 0


def unit_path(args: argparse.Namespace, header: str) -> str:
    """UNITS/presentation/card.cpp for the header battle/presentation/card.h of the folder battle."""
    inside = os.path.relpath(os.path.join(args.root, header), args.dir)
    return os.path.join(args.units, os.path.splitext(inside)[0] + ".cpp")


if __name__ == "__main__":
    sys.exit(run(sys.argv[1:]))
