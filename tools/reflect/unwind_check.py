"""The check that a destructor or a noexcept function that can reach a hook opens a HookErrorsLogged first.

An error that leaves a destructor or a noexcept function ends the process, and a filled hook slot runs a script that
may raise. So every such body in the folder that calls a hookable method, or a function of the folder that reaches
one, must begin with `HookErrorsLogged name;` (see core/hook.h); the scope turns a throwing hook into a logged error.

Hookable methods are known by name from the HOOK lines of the folder and of the folders its files include from, the
same tokens the HOOK check reads. A call of a class's own method (`Close()`, `Socket::Close()`) is looked up in that
class's definitions in the folder, which reach a hook when they begin with one or call what does. A call through an
object (`wake.Set()`) stands for every method of that name, whatever its class: the body opens the scope although
that `Set` may be hook-free, which costs it an increment. Other folders' files are not inputs of the folder's check
command, so a hook added there is seen the next time this folder is checked (see cmake/reflect.cmake).
"""

from __future__ import annotations

import os
import re
from typing import Iterable, Optional, Sequence

from hook_check import HOOK_MACROS, SCOPE, Token, body_start, defined_class, first_statement, is_identifier, matching

HOOK_LINE = re.compile(r"\b(?:" + "|".join(sorted(HOOK_MACROS, key=len, reverse=True)) + r")\s*\(\s*(\w+)")

# Words followed by "(" that call nothing.
NOT_CALLS = {"if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "catch", "noexcept",
             "static_assert", "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast", "typeid", "throw",
             "co_await", "co_return", "co_yield", "requires", "alignas", "defined", "operator", "new", "delete",
             "constexpr"}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"/]+)/', re.MULTILINE)


def included_trees(folder_dir: str, sources: Iterable[str], roots: Sequence[str]) -> list[str]:
    """The folders that these sources include from (`#include "ui/..."` is ui/ under each of `roots` that has one),
    as real paths; `folder_dir` itself among them."""
    trees = {os.path.realpath(folder_dir)}
    for source in sources:
        for first in INCLUDE.findall(source):
            trees.update(os.path.realpath(os.path.join(root, first)) for root in roots
                         if os.path.isdir(os.path.join(root, first)))
    return sorted(trees)


def hooked_names(sources: Iterable[str]) -> set[str]:
    """The names of every method that a HOOK line in these texts begins."""
    return {name for source in sources for name in HOOK_LINE.findall(source)}


def noexcept_between(texts: Sequence[str], close: int, brace: int) -> bool:
    """Whether the tokens between a parameter list's `)` and its body say noexcept (and not noexcept(false))."""
    for i in range(close + 1, brace):
        if texts[i] == "noexcept":
            return texts[i + 1:i + 4] != ["(", "false", ")"]
    return False


def class_spans(texts: Sequence[str]) -> list[tuple[int, int, str]]:
    """(open brace, close brace, name) of every class or struct body in a file."""
    spans = []
    for i, text in enumerate(texts):
        if text not in ("class", "struct") or not defined_class(texts, i):
            continue
        brace = next((j for j in range(i, len(texts)) if texts[j] in ("{", ";")), -1)
        if brace >= 0 and texts[brace] == "{":
            spans.append((brace, matching(texts, brace, "{", "}"), defined_class(texts, i)))
    return spans


class Call:
    """One call in a body: the name, and the class it is looked up in when the call says (None for `x.f()`)."""
    __slots__ = ("name", "owner", "member")

    def __init__(self, name: str, owner: Optional[str], member: bool):
        self.name = name
        self.owner = owner
        self.member = member


class Body:
    """One function body: its name and class, where it is, what it calls, and whether no error may leave it."""

    def __init__(self, texts: Sequence[str], at: int, owner: Optional[str], brace: int, end: int, line: int,
                 destructor: bool, guarded: bool):
        name = texts[at - 1]
        self.name = ("~" + name) if destructor else name
        self.owner = owner
        self.line = line
        self.guarded = guarded
        first = first_statement(texts, brace)
        self.scoped = first != brace + 1
        self.hooked = texts[first] in HOOK_MACROS
        self.calls = []
        for j in range(brace + 1, end):
            callee = texts[j]
            if not is_identifier(callee) or callee in NOT_CALLS or texts[j + 1] != "(" or texts[j - 1] == "~":
                continue
            before = texts[j - 1]
            if before in (".", "->"):
                self.calls.append(Call(callee, None, True))
            elif before == "::":
                self.calls.append(Call(callee, texts[j - 2], False))
            else:
                self.calls.append(Call(callee, owner, False))


def bodies(tokens: Sequence[Token]) -> list[Body]:
    """Every function, destructor and lambda with parameters defined in a file."""
    texts = [token.text for token in tokens]
    spans = class_spans(texts)
    found = []
    for i, text in enumerate(texts):
        if text != "(" or i == 0:
            continue
        name = texts[i - 1]
        if not (is_identifier(name) or name == "]") or name in NOT_CALLS:
            continue
        close = matching(texts, i, "(", ")")
        brace = body_start(texts, close, initialisers=True) if close > 0 else -1
        end = matching(texts, brace, "{", "}") if brace > 0 else -1
        if end < 0:
            continue
        destructor = texts[i - 2] == "~"
        qualifier = i - (4 if destructor else 3)
        if qualifier >= 0 and texts[qualifier + 1] == "::" and is_identifier(texts[qualifier]):
            owner = texts[qualifier]
        else:
            owner = next((cls for open_, close_, cls in reversed(spans) if open_ < i < close_), None)
        guarded = destructor or noexcept_between(texts, close, brace)
        found.append(Body(texts, i, owner, brace, end, tokens[i].line, destructor, guarded))
    return found


class Reach:
    """Which bodies of a folder reach a hook: those that begin with one, and those that call what does."""

    def __init__(self, everything: list[Body], hooked: set[str]):
        self.by_member: dict[tuple[Optional[str], str], list[Body]] = {}
        for body in everything:
            self.by_member.setdefault((body.owner, body.name), []).append(body)
        self.hooked = hooked
        self.reaching: set[int] = set()
        self.names = set(hooked)  # what a call through an object may reach, its class unknown
        grown = True
        while grown:
            grown = False
            for body in everything:
                if id(body) not in self.reaching and (body.hooked or any(self.reaches(call) for call in body.calls)):
                    self.reaching.add(id(body))
                    self.names.add(body.name)
                    grown = True

    def reaches(self, call: Call) -> bool:
        own = None if call.member else self.by_member.get((call.owner, call.name))
        if own:
            return any(id(body) in self.reaching for body in own)
        return call.name in self.names


def check_files(files: dict[str, Sequence[Token]], hooked: set[str]) -> list[str]:
    """Faults of one folder's files (shown path -> its `tokenize`d text), as "file:line: error: ..." lines."""
    per_file = {path: bodies(tokens) for path, tokens in files.items()}
    reach = Reach([body for found in per_file.values() for body in found], hooked)
    faults = []
    for path, found in per_file.items():
        for body in found:
            if not body.guarded or body.scoped:
                continue
            reached = {call.name for call in body.calls if reach.reaches(call)} | ({"its HOOK"} if body.hooked else set())
            if reached:
                faults.append(f"{path}:{body.line}: error: {body.name} must not throw but can reach a hook through "
                              f"{', '.join(sorted(reached))}: begin it with `const {SCOPE} hookErrors;`")
    return faults
