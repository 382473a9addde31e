#!/usr/bin/python3
"""Checks one source folder's definitions against the hook rules, from what its tables' generation learned.

    check.py --folder NAME --dir DIR --hooked FILE.json --stamp FILE [--include DIR]...

Reads every .cpp and header under DIR with a tokenizer (no libclang, a fraction of a second per folder) and checks
that each method of a hookable class defined there out of line begins with its HOOK (hook_check), and that a
destructor or noexcept body that can reach a hook opens HookErrorsLogged first (unwind_check). Which methods need a
HOOK, and which classes the folder has, come from FILE.json, the record that reflect.py writes beside the tables
from the headers; the INCLUDE directories are where the folders that DIR's files include from are found. Writes
STAMP when every check passes; exit status 1, with "file:line: error: ..." lines, on a fault, and then STAMP is gone.
"""

from __future__ import annotations

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import hook_check  # noqa: E402
import output  # noqa: E402
import unwind_check  # noqa: E402
from output import shown_path  # noqa: E402


def arguments(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--hooked", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("--include", action="append", default=[])
    return parser.parse_args(argv)


def sources_of(folder_dir: str) -> list[str]:
    """The folder's .cpp files, then its headers."""
    found = [os.path.join(root, f) for root, _, files in os.walk(folder_dir) for f in files]
    return sorted(f for f in found if f.endswith(".cpp")) + sorted(f for f in found if f.endswith(".h"))


def faults_of(args: argparse.Namespace) -> list[str]:
    try:
        with open(args.hooked, encoding="utf-8") as text:
            required, known = hook_check.read_record(text.read())
    except (OSError, ValueError) as fault:
        return [f"{shown_path(args.hooked)}: error: {fault}"]
    paths = sources_of(args.dir)
    faults = []
    for path in paths:
        with open(path, encoding="utf-8") as source:
            faults += hook_check.check_source(shown_path(path), source.read(), required, known)
    return faults + unwind_check.check_folder(args.dir, paths, shown_path, args.include)


def run(argv: list[str]) -> int:
    args = arguments(argv)
    faults = faults_of(args)
    if faults:
        if os.path.exists(args.stamp):
            os.remove(args.stamp)
        print("\n".join(faults) + f"\nreflect: the sources of {args.folder} failed the hook checks", file=sys.stderr)
        return 1
    # Left as it is when it already says so: ninja restats it, and a pass that changes nothing relinks nothing.
    output.write_if_changed(args.stamp, f"{args.folder}: the hook checks passed\n")
    return 0


if __name__ == "__main__":
    sys.exit(run(sys.argv[1:]))
