#!/usr/bin/python3
"""Checks one source folder's definitions against the hook rules, from what its tables' generation learned.

    check.py --folder NAME --dir DIR --hooked FILE.json --stamp FILE [--include DIR]...

Reads every .cpp and header under DIR with a tokenizer (no libclang, a fraction of a second per folder) and checks
that each method of a hookable class defined there out of line begins with its HOOK (hook_check), and that a
destructor or noexcept body that can reach a hook opens HookErrorsLogged first (unwind_check). Which methods need a
HOOK, and which classes the folder has, come from FILE.json, the record that reflect.py writes beside the tables
from the headers; the hooks that a body can reach are those of the HOOK lines in the folder and in the folders its
files include from, found under the INCLUDE directories. Writes STAMP when every check passes; exit status 1, with
"file:line: error: ..." lines, on a fault, and then STAMP is gone.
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
    """The .cpp files and headers under a folder, each kind sorted, the .cpp files first."""
    found = [os.path.realpath(os.path.join(root, f)) for root, _, files in os.walk(folder_dir) for f in files]
    return sorted(f for f in found if f.endswith(".cpp")) + sorted(f for f in found if f.endswith(".h"))


def read(path: str) -> str:
    with open(path, encoding="utf-8") as source:
        return source.read()


def faults_of(args: argparse.Namespace) -> list[str]:
    try:
        required, known = hook_check.read_record(read(args.hooked))
    except (OSError, ValueError) as fault:
        return [f"{shown_path(args.hooked)}: error: {fault}"]
    own = {path: read(path) for path in sources_of(args.dir)}
    tokens = {shown_path(path): hook_check.tokenize(source) for path, source in own.items()}
    faults = []
    for path, tokenized in tokens.items():
        faults += hook_check.check_source(path, tokenized, required, known)
    # A body of the folder may reach the hooks of any folder it includes from; the folder's own files are among them.
    trees = unwind_check.included_trees(args.dir, own.values(), args.include)
    others = [path for tree in trees for path in sources_of(tree) if path not in own]
    hooked = unwind_check.hooked_names([*own.values(), *map(read, others)])
    return faults + unwind_check.check_files(tokens, hooked)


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
