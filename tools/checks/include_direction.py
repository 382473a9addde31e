#!/usr/bin/python3
"""Checks the layering of src/: includes point down the layer list, and headers stay free of third-party code.

A file in src/<folder>/ may include "<other>/..." only where <other> is <folder> itself or a layer listed before it
in ORRIN_LAYERS of the root CMakeLists.txt (subfolders such as battle/presentation belong to their top folder).
A header may include only project headers and the C++ standard library; other libraries are reached from the .cpp
files of the module that wraps them. Prints each offending line as file:line and exits 1 if there is one.

Usage: include_direction.py [SOURCE_ROOT]
"""

import pathlib
import re
import sys

HEADER_SUFFIXES = {".h", ".hpp", ".hh", ".inl"}
SOURCE_SUFFIXES = HEADER_SUFFIXES | {".cpp", ".cc", ".cxx"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LAYERS = re.compile(r"set\(ORRIN_LAYERS\s+([^)]*)\)", re.S)

# The C++ standard library, with the C headers it carries in both spellings.
C_LIBRARY = """assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp signal stdalign stdarg
    stdbool stddef stdint stdio stdlib string tgmath time uchar wchar wctype""".split()
STANDARD_HEADERS = set("""algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
    concepts condition_variable coroutine deque exception execution expected filesystem format forward_list fstream
    functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
    memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
    scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
    string string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
    unordered_set utility valarray variant vector version""".split())
STANDARD_HEADERS |= {"c" + name for name in C_LIBRARY} | {name + ".h" for name in C_LIBRARY}


def read_layers(root):
    match = LAYERS.search((root / "CMakeLists.txt").read_text())
    if not match:
        sys.exit("include_direction: no ORRIN_LAYERS in CMakeLists.txt")
    words = [line.split("#")[0] for line in match.group(1).splitlines()]
    return " ".join(words).split()


def project_header(src, file, name):
    """Whether an include names a file of src/, rooted there or beside the including file."""
    return (src / name).is_file() or (file.parent / name).is_file()


def check_file(src, file, layers, problems):
    relative = file.relative_to(src)
    folder = relative.parts[0]
    allowed = set(layers[: layers.index(folder) + 1]) if folder in layers else {folder}
    is_header = file.suffix in HEADER_SUFFIXES
    for number, line in enumerate(file.read_text(errors="replace").splitlines(), start=1):
        match = INCLUDE.match(line)
        if not match:
            continue
        name = match.group(2)
        target = name.split("/")[0] if "/" in name else None
        where = f"src/{relative}:{number}: {line.strip()}"
        if target in layers and target not in allowed:
            problems.append(f"{where}  ({folder} may not include from {target}, a layer above it)")
        elif is_header and target not in layers and name not in STANDARD_HEADERS \
                and not project_header(src, file, name):
            problems.append(f"{where}  (a header may include only project and standard headers)")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    src = root / "src"
    layers = read_layers(root)
    problems = []
    for file in sorted(src.rglob("*")):
        if file.suffix in SOURCE_SUFFIXES and file.is_file():
            check_file(src, file, layers, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"include direction: {len(problems)} offending include(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
