"""The check that every method of a hookable class begins with its HOOK.

Definitions inside a class body are checked by the generator, on libclang's tokens. Definitions outside it (`void
Gauge::Animate(...) {`) are found in the folder's files by a small tokenizer instead of a full parse: a HOOK must be
the literal first statement, so tokens are enough, and parsing every .cpp with libclang would cost more than the rest
of generation. That part runs in the check command (check.py), from the record of what the headers require that the
generator writes (`record`), so that an edit of a .cpp reruns the check alone.
"""

from __future__ import annotations

import bisect
import json
import re
from dataclasses import dataclass, field
from typing import Optional, Sequence

HOOK_MACROS = {"HOOK", "HOOK_STATIC", "HOOK_ROUTINE", "HOOK_ROUTINE_STATIC"}
# The scope that a destructor or a noexcept function opens before anything else, its HOOK included (unwind_check).
SCOPE = "HookErrorsLogged"

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
  | (?P<word>[A-Za-z_]\w*)
  | (?P<number>\.?\d[\w.']*)
  | (?P<punct>::|->|&&|\|\||<<|>>|[<>=!+\-*/%&|^]=|.)
""", re.VERBOSE | re.DOTALL | re.MULTILINE)

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def is_identifier(text: str) -> bool:
    return IDENTIFIER.fullmatch(text) is not None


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
        if depth == 0 and not in_default and is_identifier(text):
            current = text
    if current is not None or names:
        names.append(current)
    if names == ["void"]:
        return []
    return names


def body_start(texts: Sequence[str], close: int, initialisers: bool = False) -> int:
    """The index of the `{` that opens the body after a parameter list, or -1 for a declaration or a call; with
    `initialisers`, past a constructor's member initialisers."""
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
        if text == ":" and initialisers:
            i = after_initialisers(texts, i + 1)
            continue
        if text not in QUALIFIERS:
            return -1
        i += 1
    return -1


def after_initialisers(texts: Sequence[str], i: int) -> int:
    """The index after a constructor's member initialisers (`a(x), Base<T>{y}`) that start at `i`."""
    while i < len(texts):
        while i < len(texts) and (is_identifier(texts[i]) or texts[i] == "::"):
            i += 1
        if i < len(texts) and texts[i] == "<":
            depth = 0
            while i < len(texts):
                depth += {"<": 1, ">": -1, ">>": -2}.get(texts[i], 0)
                i += 1
                if depth <= 0:
                    break
        if i >= len(texts) or texts[i] not in ("(", "{"):
            return i
        i = matching(texts, i, texts[i], ")" if texts[i] == "(" else "}") + 1
        if i <= 0 or i >= len(texts) or texts[i] != ",":
            return i
        i += 1
    return i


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


def first_statement(texts: Sequence[str], brace: int) -> int:
    """The index where the body at `brace` begins, past a leading `[const] [Orrin::]HookErrorsLogged name;`."""
    i = brace + 1
    if texts[i:i + 1] == ["const"]:
        i += 1
    while texts[i + 1:i + 2] == ["::"]:
        i += 2
    if texts[i:i + 1] == [SCOPE] and texts[i + 2:i + 3] == [";"]:
        return i + 3
    return brace + 1


def check_body(texts: Sequence[str], brace: int, method: str, names: list[Optional[str]]) -> Optional[str]:
    """None when the body at `brace` begins with the HOOK of `method` over its parameters, else what is wrong."""
    first = first_statement(texts, brace)
    if first + 1 >= len(texts) or texts[first] not in HOOK_MACROS or texts[first + 1] != "(":
        return "a method of a hookable class must begin with HOOK (or be marked NO_HOOK)"
    macro = texts[first]
    given = hook_arguments(texts, first + 1, matching(texts, first + 1, "(", ")"))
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


Required = dict[tuple[str, str], set[int]]  # (class, method) -> the parameter counts of its hooked overloads


def record(required: Required, known: frozenset[str]) -> str:
    """The text of what the check needs from a folder's headers: the methods that must begin with their HOOK, and
    the qualified names of the folder's other classes (see `check_source`). One entry a line, sorted, so that it
    changes only when they do."""
    hooked = [json.dumps([cls, method, sorted(counts)]) for (cls, method), counts in sorted(required.items())]
    classes = [json.dumps(name) for name in sorted(known)]
    return '{\n "hooked": ' + json_list(hooked) + ',\n "classes": ' + json_list(classes) + "\n}\n"


def json_list(entries: list[str]) -> str:
    return "[\n  " + ",\n  ".join(entries) + "\n ]" if entries else "[]"


def read_record(text: str) -> tuple[Required, frozenset[str]]:
    """What `record` wrote; ValueError when the text is not such a record."""
    try:
        data = json.loads(text)
        required = {(cls, method): set(counts) for cls, method, counts in data["hooked"]}
        return required, frozenset(data["classes"])
    except (KeyError, TypeError, ValueError) as fault:
        raise ValueError(f"not a record of hooked definitions: {fault}") from None


def check_source(path: str, tokens: Sequence[Token], required: Required, known: frozenset[str]) -> list[str]:
    """Faults of the out-of-line definitions in one file, given its `tokenize`d text, as "file:line: error: ..."
    lines.

    A definition belongs to the class that C++ finds for its qualifier from where it stands: through an alias or a
    using-declaration of its first name, else in the enclosing namespaces, innermost first, and those that `using
    namespace` names. `known` holds the qualified names of the folder's other classes, so that a hook-free class that
    shares a hookable one's plain name is told apart.
    """
    by_method: dict[str, list[tuple[str, set[int]]]] = {}
    for (cls, method), counts in required.items():
        by_method.setdefault(method, []).append((cls, counts))
    texts = [token.text for token in tokens]
    scopes = Scopes(texts)
    classes = known | {cls for cls, _ in required} | scopes.local_classes
    faults = []
    for i in range(2, len(texts) - 1):
        method = texts[i]
        if method not in by_method or texts[i - 1] != "::" or texts[i + 1] != "(":
            continue
        chain, rooted = qualifier_chain(texts, i - 2)
        owner = resolve(chain, rooted, scopes.at(i), classes)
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
                faults.append(f"{path}:{tokens[i].line}: error: {chain[-1]}::{method}: {fault}")
    return faults


# Words that end a qualifier when read backwards: `void ::Gauge::Animate` is rooted at the global namespace.
KEYWORDS = {"void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "auto",
            "const", "volatile", "static", "inline", "constexpr", "virtual", "explicit", "return", "typename",
            "template", "friend", "extern"}


def skip_template_arguments(texts: Sequence[str], end: int) -> int:
    """The index of the `<` that opens the argument list closed at `end`, or -1."""
    depth = 0
    for j in range(end, -1, -1):
        if texts[j] == ">":
            depth += 1
        elif texts[j] == ">>":
            depth += 2
        elif texts[j] == "<":
            depth -= 1
            if depth == 0:
                return j
    return -1


def qualifier_chain(texts: Sequence[str], end: int) -> tuple[list[str], bool]:
    """The names of the qualifier that ends at `end` (`Outer::Inner` in `Outer::Inner::Run`), template argument
    lists skipped, and whether it starts with `::`."""
    names: list[str] = []
    j = end
    while j >= 0:
        if texts[j] in (">", ">>"):
            j = skip_template_arguments(texts, j) - 1
            if j < 0:
                break
        if not is_identifier(texts[j]) or texts[j] in KEYWORDS:
            break
        names.append(texts[j])
        if j >= 1 and texts[j - 1] == "::":
            before = texts[j - 2] if j >= 2 else ""
            if not (is_identifier(before) or before in (">", ">>")) or before in KEYWORDS:
                return list(reversed(names)), True
            j -= 2
            continue
        break
    return list(reversed(names)), False


def resolve(chain: list[str], rooted: bool, scope: "Scope", classes: frozenset[str] | set[str]) -> Optional[str]:
    """The qualified name of the class that `chain` names from `scope`, or None for no known class.

    A qualifier the lookup cannot place (`std::string ::Gauge::Run` reads as one chain) is tried again without its
    leading names."""
    for start in range(len(chain)):
        written = chain[start:]
        if start == 0 and rooted:
            prefixes = [[]]
        elif written[0] in scope.aliases:
            prefixes = scope.aliases[written[0]]
            written = written[1:]
        else:
            prefixes = [scope.namespace[:depth] for depth in range(len(scope.namespace), -1, -1)]
            prefixes += scope.usings
        for prefix in prefixes:
            candidate = "::".join(prefix + written)
            if candidate in classes:
                return candidate
    return None


def defined_class(texts: Sequence[str], at: int) -> Optional[str]:
    """The name of the class whose `class` or `struct` is at `at`, when a body follows; None for a declaration, an
    elaborated type or a template parameter. Annotations before the name are skipped."""
    name = None
    for j in range(at + 1, len(texts)):
        text = texts[j]
        if text in ("{", ":", "final", "<"):
            return name
        if not is_identifier(text):
            return None
        name = text
    return None


@dataclass(frozen=True)
class Scope:
    """What names mean at one place of a file."""
    namespace: list[str] = field(default_factory=list)
    # Per `using namespace`: the namespaces it may name, innermost first.
    usings: list[list[str]] = field(default_factory=list)
    # Per alias or using-declaration (`using Root = ::Gauge;`, `using Orrin::Gauge;`): the qualified names it may
    # stand for, innermost first.
    aliases: dict[str, list[list[str]]] = field(default_factory=dict)


class Scopes:
    """The scope in force at each token of a file, and the classes that the file itself defines."""

    def __init__(self, texts: Sequence[str]):
        self.local_classes: set[str] = set()
        scope = Scope()
        self._changes: list[tuple[int, Scope]] = [(0, scope)]  # per token that changes the scope
        frames: list[Scope] = []  # per open brace: the scope outside it
        pending: Optional[list[str]] = None  # the names of a `namespace A::B` whose brace is next
        i = 0
        while i < len(texts):
            text = texts[i]
            if text == "namespace" and (i == 0 or texts[i - 1] != "using"):
                names, j = [], i + 1
                while j < len(texts) and (is_identifier(texts[j]) or texts[j] == "::"):
                    if texts[j] not in ("::", "inline"):
                        names.append(texts[j])
                    j += 1
                pending = (names or ["(anonymous)"]) if j < len(texts) and texts[j] == "{" else None
                i = j
                continue
            if text == "using":
                j = next((k for k in range(i, len(texts)) if texts[k] == ";"), len(texts))
                scope = self._using(scope, texts[i + 1:j])
                self._changes.append((j, scope))
                i = j + 1
                continue
            if text in ("class", "struct"):
                name = defined_class(texts, i)
                if name:
                    self.local_classes.add("::".join(list(scope.namespace) + [name]))
            if text == "{":
                frames.append(scope)
                if pending is not None:
                    scope = Scope(list(scope.namespace) + pending, scope.usings, scope.aliases)
                    pending = None
                self._changes.append((i, scope))
            elif text == "}" and frames:
                scope = frames.pop()
                self._changes.append((i, scope))
            i += 1
        self._indices = [change[0] for change in self._changes]

    @staticmethod
    def _using(scope: Scope, words: Sequence[str]) -> Scope:
        """The scope after `using <words>;`: a directive, an alias or a using-declaration."""
        namespace = list(scope.namespace)
        if words[:1] == ["namespace"]:
            names = [word for word in words[1:] if word != "::"]
            found = [namespace[:depth] + names for depth in range(len(namespace), -1, -1)]
            return Scope(namespace, list(scope.usings) + found, scope.aliases)
        alias, target = (words[0], list(words[2:])) if len(words) >= 2 and words[1] == "=" else (None, list(words))
        if "<" in target:
            target = target[:target.index("<")]
        if not target or not all(is_identifier(word) or word == "::" for word in target):
            return scope
        names = [word for word in target if word != "::"]
        if target[0] == "::":
            found = [names]
        else:
            found = [namespace[:depth] + names for depth in range(len(namespace), -1, -1)]
            found += [used + names for used in scope.usings]
        return Scope(namespace, scope.usings, {**scope.aliases, alias or names[-1]: found})

    def at(self, index: int) -> Scope:
        return self._changes[bisect.bisect_right(self._indices, index) - 1][1]
