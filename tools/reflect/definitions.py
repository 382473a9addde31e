"""Finding the header that defines a class a folder only declares.

A header may name a class of a folder above it through a forward declaration (see docs/architecture.md); the
generated tables still need the complete class to pass its objects, so they include the header that defines it.
A textual search is enough: a definition is `class Name ... {` inside the namespaces of its qualified name.
"""

from __future__ import annotations

import os
import re
from functools import lru_cache
from typing import Optional


@lru_cache(maxsize=None)
def headers_under(root: str) -> tuple[str, ...]:
    return tuple(sorted(os.path.join(folder, name) for folder, _, names in os.walk(root)
                        for name in names if name.endswith(".h")))


@lru_cache(maxsize=None)
def text_of(path: str) -> str:
    with open(path, encoding="utf-8", errors="replace") as source:
        return source.read()


def defines(text: str, qualified: str) -> bool:
    *namespaces, name = qualified.split("::")
    definition = re.compile(rf"\b(?:class|struct)\s+(?:\w+(?:\([^)]*\))?\s+)*{re.escape(name)}\b[^;{{()]*\{{")
    if not definition.search(text):
        return False
    return all(re.search(rf"\bnamespace\s+(?:\w+::)*{re.escape(ns)}\b", text) for ns in namespaces)


def defining_header(qualified: str, root: str) -> Optional[str]:
    """The include spelling (relative to `root`) of the header that defines `qualified`, or None."""
    for path in headers_under(os.path.realpath(root)):
        if defines(text_of(path), qualified):
            return os.path.relpath(path, os.path.realpath(root))
    return None
