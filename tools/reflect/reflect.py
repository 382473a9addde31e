#!/usr/bin/python3
"""Generates one source folder's reflection tables (see src/core/registry.h) from its headers.

    reflect.py --folder NAME --dir DIR --root ROOT --units DIR --registration FILE.cpp [--index FILE.txt]
               [--include DIR]... [--reach all|public|none] [--hooks on|off] [--depfile FILE]

Reads every header under DIR with libclang and checks that each method of a hookable class begins with its HOOK (in
the headers and the folder's .cpp files). Then writes, each only when its text changed: a unit of tables per header
(UNITS/<the header's path under DIR, with .cpp for .h>), the registration that names them all, and the index of the
folder's script surface. ROOT is the include root that the tables' #include lines are relative to. Exit status 1,
with "file:line: error: ..." lines, on a fault, and then nothing is written.
"""

from __future__ import annotations

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit  # noqa: E402
import hook_check  # noqa: E402
import output  # noqa: E402
import unwind_check  # noqa: E402
from model import GenerationError  # noqa: E402
from parse import parse_folder, shown_path  # noqa: E402


def arguments(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--units", required=True)
    parser.add_argument("--registration", required=True)
    parser.add_argument("--index")
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--define", action="append", default=[])
    parser.add_argument("--reach", choices=("all", "public", "none"), default="all")
    parser.add_argument("--hooks", choices=("on", "off"), default="on")
    parser.add_argument("--depfile")
    parser.add_argument("--lenient", action="store_true",
                        help="leave out members that cannot be bound, with a warning, instead of failing")
    return parser.parse_args(argv)


def sources_of(folder_dir: str, extension: str) -> list[str]:
    return sorted(os.path.join(root, f) for root, _, files in os.walk(folder_dir) for f in files
                  if f.endswith(extension))


def check_definitions(folder_dir: str, folder) -> list[str]:
    known = frozenset(cls.cpp[2:] for cls in folder.classes if not cls.instance)
    faults = []
    for path in sources_of(folder_dir, ".cpp") + sources_of(folder_dir, ".h"):
        with open(path, encoding="utf-8") as source:
            faults += hook_check.check_source(shown_path(path), source.read(), folder.hooked_definitions, known)
    return faults


def run(argv: list[str]) -> int:
    args = arguments(argv)
    includes = [args.root] + args.include
    try:
        folder = parse_folder(args.folder, args.dir, args.root, includes, args.reach, args.hooks == "on",
                              [f"-D{d}" for d in args.define], args.lenient)
    except GenerationError as fault:
        print(f"{fault}\nreflect: the tables of {args.folder} were not generated", file=sys.stderr)
        return 1
    faults = check_definitions(args.dir, folder)
    faults += unwind_check.check_folder(args.dir, sources_of(args.dir, ".cpp") + sources_of(args.dir, ".h"), shown_path,
                                        includes)
    if faults:
        print("\n".join(faults) + f"\nreflect: the tables of {args.folder} were not generated", file=sys.stderr)
        return 1
    units = emit.units_of(folder)
    written = {unit_path(args, unit.header): emit.render_unit(unit, folder) for unit in units}
    for path, text in written.items():
        output.write_if_changed(path, text)
    output.remove_stale(args.units, ".cpp", set(written))
    output.write_if_changed(args.registration, emit.render_registration(folder, units))
    if args.index:
        output.write_if_changed(args.index, emit.render_index(folder))
    if args.depfile:
        dependencies = sorted(folder.included_files) + sources_of(args.dir, ".cpp") + sources_of(args.dir, ".h")
        dependencies += [os.path.join(args.root, header) for header in folder.declared_elsewhere.values()]
        output.write_depfile(args.depfile, args.registration, dependencies)
    return 0


def unit_path(args: argparse.Namespace, header: str) -> str:
    """UNITS/presentation/card.cpp for the header battle/presentation/card.h of the folder battle."""
    inside = os.path.relpath(os.path.join(args.root, header), args.dir)
    return os.path.join(args.units, os.path.splitext(inside)[0] + ".cpp")


if __name__ == "__main__":
    sys.exit(run(sys.argv[1:]))
