"""Writing what the tools made without disturbing the build (files change only when their contents do), and naming
files in their messages."""

from __future__ import annotations

import os


def write_if_changed(path: str, text: str) -> bool:
    """Writes `text` to `path` unless it already holds it, so that ninja and ccache see nothing new. True if written."""
    try:
        with open(path, encoding="utf-8") as existing:
            if existing.read() == text:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(temporary, path)
    return True


def write_depfile(path: str, target: str, dependencies: list[str]) -> None:
    """A make-style depfile naming every file the tables were made from."""
    escaped = " \\\n  ".join(d.replace(" ", "\\ ") for d in sorted(set(dependencies)))
    write_if_changed(path, f"{target.replace(' ', chr(92) + ' ')}: \\\n  {escaped}\n")


def remove_stale(folder: str, extension: str, keep: set[str]) -> None:
    """Removes the files with `extension` under `folder` that are not in `keep`: those of headers that are gone."""
    kept = {os.path.realpath(path) for path in keep}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if name.endswith(extension) and os.path.realpath(path) not in kept:
                os.remove(path)


def shown_path(path: str) -> str:
    """A path as messages show it: relative to the working directory when inside it."""
    path = os.path.realpath(path)
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative
