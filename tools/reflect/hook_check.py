"""The check that every method of a hookable class begins with its HOOK.

Definitions inside a class body are checked on libclang's tokens. Definitions outside it (`void Gauge::Animate(...)
{`) are found in the folder's files by a small tokenizer instead of a full parse: a HOOK must be the literal first
statement, so tokens are enough, and parsing every .cpp with libclang would cost more than the rest of generation.
"""

from __future__ import annotations

import re
from typing import Optional, Sequence

HOOK_MACROS = {"HOOK", "HOOK_STATIC", "HOOK_ROUTINE", "HOOK_ROUTINE_STATIC"}

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
  | (?P<word>[A-Za-z_]\w*)
  | (?P<number>\.?\d[\w.']*)
  | (?P<punct>::|->|&&|\|\||<<|>>|[<>=!+\-*/%&|^]=|.)
""", re.VERBOSE | re.DOTALL | re.MULTILINE)

# What may stand between a definition's parameter list and its body.
QUALIFIERS = {"const", "volatile", "noexcept", "override", "final", "&", "&&", "mutable"}


class Token:
    __slots__ = ("text", "line")

    def __init__(self, text: str, line: int):
        self.text = text
        self.line = line


def tokenize(source: str) -> list[Token]:
    tokens = []
    line = 1
    for match in TOKEN.finditer(source):
        text = match.group(0)
        if match.lastgroup in ("word", "number", "punct", "string"):
            tokens.append(Token(text, line))
        line += text.count("\n")
    return tokens


def matching(texts: Sequence[str], start: int, open_: str, close: str) -> int:
    """The index of the bracket that closes the one at `start`, or -1."""
    depth = 0
    for i in range(start, len(texts)):
        if texts[i] == open_:
            depth += 1
        elif texts[i] == close:
            depth -= 1
            if depth == 0:
                return i
    return -1


def parameter_names(texts: Sequence[str], open_: int, close: int) -> list[str]:
    """The last identifier of each top-level parameter, skipping default values."""
    names, current, depth, in_default = [], None, 0, False
    for text in texts[open_ + 1:close]:
        if text in "([{<":
            depth += 1
        elif text in ")]}>":
            depth -= 1
        elif text == ">>":
            depth -= 2
        elif depth == 0 and text == ",":
            names.append(current)
            current, in_default = None, False
            continue
        elif depth == 0 and text == "=":
            in_default = True
        if depth == 0 and not in_default and re.fullmatch(r"[A-Za-z_]\w*", text):
            current = text
    if current is not None or names:
        names.append(current)
    if names == ["void"]:
        return []
    return names


def body_start(texts: Sequence[str], close: int) -> int:
    """The index of the `{` that opens the body after a parameter list, or -1 for a declaration or a call."""
    i = close + 1
    while i < len(texts):
        text = texts[i]
        if text == "{":
            return i
        if text == "noexcept" and i + 1 < len(texts) and texts[i + 1] == "(":
            i = matching(texts, i + 1, "(", ")") + 1
            continue
        if text == "->":  # a trailing return type runs to the body
            while i < len(texts) and texts[i] not in ("{", ";"):
                i += 1
            continue
        if text not in QUALIFIERS:
            return -1
        i += 1
    return -1


def hook_arguments(texts: Sequence[str], open_: int, close: int) -> list[str]:
    """The arguments of a HOOK(...) as texts."""
    parts: list[list[str]] = [[]]
    depth = 0
    for text in texts[open_ + 1:close]:
        if text in "([{":
            depth += 1
        elif text in ")]}":
            depth -= 1
        if text == "," and depth == 0:
            parts.append([])
        else:
            parts[-1].append(text)
    return [" ".join(part) for part in parts if part]


def check_body(texts: Sequence[str], brace: int, method: str, names: list[Optional[str]]) -> Optional[str]:
    """None when the body at `brace` begins with the HOOK of `method` over its parameters, else what is wrong."""
    if brace + 2 >= len(texts) or texts[brace + 1] not in HOOK_MACROS or texts[brace + 2] != "(":
        return "a method of a hookable class must begin with HOOK (or be marked NO_HOOK)"
    macro = texts[brace + 1]
    given = hook_arguments(texts, brace + 2, matching(texts, brace + 2, "(", ")"))
    if None in names:
        return "every parameter of a hooked method needs a name, for its HOOK to pass"
    wanted = [method] + names
    if given != wanted:
        return f"its HOOK must name the method and pass the parameters in order: {macro}({', '.join(wanted)})"
    return None


def check_inline(tokens, method: str, names: list[str]) -> Optional[str]:
    """The check for a definition inside a class body, given libclang's tokens of the method."""
    texts = [token.spelling for token in tokens]
    try:
        open_ = texts.index("(", texts.index(method))
    except ValueError:
        return None
    close = matching(texts, open_, "(", ")")
    brace = body_start(texts, close)
    if brace < 0:
        return None
    return check_body(texts, brace, method, names)


def check_source(path: str, source: str, required: dict[tuple[str, str], set[int]]) -> list[str]:
    """Faults of the out-of-line definitions in one file, as "file:line: error: ..." lines."""
    by_method: dict[str, list[tuple[str, set[int]]]] = {}
    for (cls, method), counts in required.items():
        by_method.setdefault(method, []).append((cls.rpartition("::")[2], counts))
    tokens = tokenize(source)
    texts = [token.text for token in tokens]
    faults = []
    for i in range(2, len(texts) - 1):
        method = texts[i]
        if method not in by_method or texts[i - 1] != "::" or texts[i + 1] != "(":
            continue
        owner = qualifier_class(texts, i - 2)
        for cls, counts in by_method[method]:
            if owner != cls:
                continue
            close = matching(texts, i + 1, "(", ")")
            brace = body_start(texts, close)
            if brace < 0:
                continue
            names = parameter_names(texts, i + 1, close)
            if len(names) not in counts:
                continue
            fault = check_body(texts, brace, method, names)
            if fault:
                faults.append(f"{path}:{tokens[i].line}: error: {owner}::{method}: {fault}")
    return faults


def qualifier_class(texts: Sequence[str], end: int) -> str:
    """The class name in front of `::`, skipping a template argument list (`Pool<T>::Get`)."""
    if texts[end] == ">":
        depth = 0
        for j in range(end, -1, -1):
            if texts[j] == ">":
                depth += 1
            elif texts[j] == "<":
                depth -= 1
                if depth == 0:
                    return texts[j - 1] if j > 0 else ""
        return ""
    return texts[end]
