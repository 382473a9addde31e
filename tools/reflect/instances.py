"""Chosen instances of generic classes (ORRIN_INSTANCE): their members' types, with the parameters substituted.

libclang shows a class template's members only in terms of its parameters, and an instance's not at all. So the
folder is parsed a second time with a probe per instance, an alias per member whose type clang works out fully:
`using f_value = decltype(Self::value);` for a field, `using m_Get = decltype(&Self::Get);` for a method (which
therefore must not be overloaded). Each probe also makes its instance complete, so that the fields of a struct it
takes as its argument and derives from are there to read.
"""

from __future__ import annotations

from clang.cindex import Cursor, CursorKind, TranslationUnit, Type, conf

from binding import qualified_name

MACRO_MEMBERS = {"StaticClass", "GetClass", "OrrinHasConstructorHook", "OrrinConstructed"}


def template_of(alias: Cursor):
    """The class template that an ORRIN_INSTANCE alias names an instance of, or None."""
    target = alias.underlying_typedef_type.get_canonical()
    return conf.lib.clang_getSpecializedCursorTemplate(target.get_declaration())


def probes(aliases: list[Cursor]) -> str:
    """Declarations whose types are the members of each chosen generic instance, fully substituted."""
    text = []
    for index, alias in enumerate(aliases):
        target = alias.underlying_typedef_type.get_canonical()
        template = template_of(alias)
        if template is None:
            continue
        methods = [c.spelling for c in template.get_children()
                   if c.kind == CursorKind.CXX_METHOD and c.spelling not in MACRO_MEMBERS]
        lines = [f"namespace OrrinProbe{index} {{", f"using Self = ::{target.spelling};",
                 "inline constexpr auto size = sizeof(Self);"]
        for child in template.get_children():
            if child.kind == CursorKind.FIELD_DECL:
                lines.append(f"using f_{child.spelling} = decltype(Self::{child.spelling});")
        for name in sorted(set(methods)):
            if methods.count(name) == 1 and not name.startswith("operator"):
                lines.append(f"using m_{name} = decltype(&Self::{name});")
        text.append("\n".join(lines + ["}"]))
    return "\n".join(text) + "\n"


def probe_types(unit: TranslationUnit, aliases: list[Cursor]) -> dict[str, dict[str, Type]]:
    """The member types of each instance, keyed by its alias's qualified name: aliases of one name may stand in
    several namespaces."""
    by_index = {f"OrrinProbe{i}": qualified_name(alias) for i, alias in enumerate(aliases)}
    found: dict[str, dict[str, Type]] = {}
    for space in unit.cursor.get_children():
        if space.kind == CursorKind.NAMESPACE and space.spelling in by_index:
            members = found.setdefault(by_index[space.spelling], {})
            for alias in space.get_children():
                if alias.kind == CursorKind.TYPE_ALIAS_DECL and alias.spelling != "Self":
                    members[alias.spelling] = alias.underlying_typedef_type.get_canonical()
    return found
