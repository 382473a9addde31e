"""Binding C++ types to the kinds that the tables carry (see core/reflect_types.h)."""

from __future__ import annotations

import os
import re
from typing import Callable, Optional

from clang.cindex import Cursor, CursorKind, Type, TypeKind

from model import BoundType

SCALARS = {
    TypeKind.VOID: ("Void", "void", 0),
    TypeKind.BOOL: ("Bool", "bool", 1),
    TypeKind.CHAR_S: ("Int8", "int8", 1),
    TypeKind.SCHAR: ("Int8", "int8", 1),
    TypeKind.CHAR_U: ("UInt8", "uint8", 1),
    TypeKind.UCHAR: ("UInt8", "uint8", 1),
    TypeKind.SHORT: ("Int16", "int16", 2),
    TypeKind.USHORT: ("UInt16", "uint16", 2),
    TypeKind.INT: ("Int32", "int32", 4),
    TypeKind.UINT: ("UInt32", "uint32", 4),
    TypeKind.LONG: ("Int64", "int64", 8),
    TypeKind.ULONG: ("UInt64", "uint64", 8),
    TypeKind.LONGLONG: ("Int64", "int64", 8),
    TypeKind.ULONGLONG: ("UInt64", "uint64", 8),
    TypeKind.FLOAT: ("Float32", "float32", 4),
    TypeKind.DOUBLE: ("Float64", "float64", 8),
}

UNSIGNED_KINDS = {TypeKind.UCHAR, TypeKind.CHAR_U, TypeKind.USHORT, TypeKind.UINT, TypeKind.ULONG,
                       TypeKind.ULONGLONG, TypeKind.BOOL}

# Templates whose instances are containers: kind, and whether the element is a key and a value.
CONTAINERS = {
    "Orrin::List": "List",
    "Orrin::Set": "Set",
    "Orrin::Map": "Map",
}


def qualified_name(cursor: Cursor) -> str:
    """`Orrin::Battle::BattlePlayer` for a declaration, without inline namespaces of the standard library."""
    parts = []
    while cursor is not None and cursor.kind != CursorKind.TRANSLATION_UNIT:
        if cursor.kind == CursorKind.NAMESPACE and cursor.spelling.startswith("__"):
            cursor = cursor.semantic_parent
            continue
        parts.append(cursor.spelling or "(anonymous)")
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def script_name(cursor: Cursor) -> str:
    """The scripts' full name of a declaration: namespaces and outer classes joined by '.'."""
    return qualified_name(cursor).replace("::", ".")


def definition_file(declaration: Cursor) -> Optional[str]:
    """The real path of the file that defines a class or enumeration, or None when only declared."""
    definition = declaration.get_definition()
    if definition is None or definition.location.file is None:
        return None
    return os.path.realpath(definition.location.file.name)


def class_kind(cursor: Cursor) -> Optional[str]:
    """object, value or interface for a class whose body declares ORRIN_CLASS/VALUE/INTERFACE, else None."""
    for child in cursor.get_children():
        if child.kind in (CursorKind.TYPE_ALIAS_DECL, CursorKind.TYPEDEF_DECL) and child.spelling == "OrrinClassKind":
            target = child.underlying_typedef_type.get_canonical().spelling
            for kind in ("Object", "Value", "Interface"):
                if target.endswith(f"{kind}ClassKind"):
                    return kind.lower()
    return None


class TypeBinder:
    """Maps clang types to BoundTypes; `bind` returns None and fills `why` when a type cannot be bound."""

    def __init__(self, record_kind: Callable[[Cursor], Optional[str]]):
        self.record_kind = record_kind
        self.why = ""
        self.incomplete: set[str] = set()  # classes used through references but only declared
        # Chosen instances of generic classes, by their canonical spelling: the scripts' name of each and the kind
        # of its template, so that a member may refer to one instance from another.
        self.instances: dict[str, tuple[str, str]] = {}

    def fail(self, message: str) -> None:
        self.why = message
        return None

    def bind(self, clang_type: Type) -> Optional[BoundType]:
        t = clang_type
        if t.kind in (TypeKind.LVALUEREFERENCE, TypeKind.RVALUEREFERENCE):
            t = t.get_pointee()
        c = t.get_canonical()
        if c.kind in SCALARS:
            kind, name, size = SCALARS[c.kind]
            return BoundType(kind, self.spell(c), name, size)
        if c.kind == TypeKind.ENUM:
            return self.bind_enum(c)
        if c.kind == TypeKind.POINTER:
            return self.bind_pointer(c)
        if c.kind == TypeKind.RECORD:
            return self.bind_record(c)
        return self.fail(f"type '{clang_type.spelling}' cannot be bound")

    @staticmethod
    def spell(c: Type) -> str:
        """The spelling of a canonical type without cv-qualifiers."""
        spelling = c.spelling
        for qualifier in ("const ", "volatile "):
            if spelling.startswith(qualifier):
                spelling = spelling[len(qualifier):]
        # The tables live inside namespace Orrin, where Orrin::UI would capture a top-level UI::..., so every
        # qualified name is anchored at the global scope.
        return re.sub(r"(?<![\w:])(?=[A-Za-z_]\w*::)", "::", spelling)

    def bind_enum(self, c: Type) -> BoundType:
        declaration = c.get_declaration()
        underlying = declaration.enum_type.get_canonical()
        size = SCALARS.get(underlying.kind, ("", "", 4))[2]
        full = script_name(declaration)
        return BoundType("Enum", self.spell(c), full, size, enum_name=full, defined_in=definition_file(declaration))

    def bind_pointer(self, c: Type) -> Optional[BoundType]:
        pointee = c.get_pointee().get_canonical()
        if pointee.kind in (TypeKind.CHAR_S, TypeKind.CHAR_U) and pointee.is_const_qualified():
            return BoundType("Text", "const char*", "text", nullable=False)
        if pointee.kind == TypeKind.RECORD:
            declaration = pointee.get_declaration()
            if qualified_name(declaration) == "Orrin::ClassInfo":
                return BoundType("Class", "const ::Orrin::ClassInfo*", "class")
            return self.bind_object(declaration, self.spell(c), nullable=True)
        return self.fail(f"pointer type '{c.spelling}' cannot be bound")

    def bind_object(self, declaration: Cursor, cpp: str, nullable: bool) -> Optional[BoundType]:
        instance = self.instances.get(declaration.type.get_canonical().spelling)
        if instance is not None:
            full, kind = instance
            if kind == "value":
                return self.fail(f"'{qualified_name(declaration)}' is a value type, not an object")
            return BoundType("Object", cpp, full, nullable=nullable, class_name=full,
                             defined_in=definition_file(declaration))
        kind = self.record_kind(declaration)
        if kind == "value":
            return self.fail(f"'{qualified_name(declaration)}' is a value type, not an object")
        complete = declaration.get_definition() is not None
        if kind is None and complete:
            return self.fail(f"class '{qualified_name(declaration)}' is not reflected (no ORRIN_CLASS)")
        if not complete:
            self.incomplete.add(qualified_name(declaration))
        full = script_name(declaration)
        return BoundType("Object", cpp, full, nullable=nullable, class_name=full,
                         defined_in=definition_file(declaration),
                         declared_only=None if complete else qualified_name(declaration))

    def template_args(self, c: Type) -> list[Type]:
        return [c.get_template_argument_type(i) for i in range(c.get_num_template_arguments())]

    def bind_record(self, c: Type) -> Optional[BoundType]:
        declaration = c.get_declaration()
        name = qualified_name(declaration)
        args = self.template_args(c)
        cpp = self.spell(c)
        if name in ("std::basic_string", "std::basic_string_view"):
            return BoundType("Text", cpp, "text")
        if name == "std::optional":
            inner = args[0].get_canonical()
            if inner.kind == TypeKind.RECORD and qualified_name(inner.get_declaration()) == "std::basic_string":
                return BoundType("Text", cpp, "text", nullable=True)
            element = self.bind(inner)
            if element is None:
                return None
            return BoundType("Optional", cpp, f"{element.name}?", nullable=True, element=element)
        if name == "Orrin::Bytes":
            return BoundType("Bytes", cpp, "bytes", nullable=True)
        if name == "Orrin::Any":
            return BoundType("Any", cpp, "any", nullable=True)
        if name == "Orrin::ClassInfo":
            return BoundType("Class", "const ::Orrin::ClassInfo*", "class")
        if name == "Engine::Routine":
            return BoundType("Routine", cpp, "routine", nullable=True)
        if name in ("Orrin::Ref", "Orrin::Weak"):
            target = args[0].get_canonical()
            if target.kind != TypeKind.RECORD:
                return self.fail(f"'{c.spelling}' does not refer to a class")
            return self.bind_object(target.get_declaration(), cpp, nullable=True)
        if name in CONTAINERS:
            return self.bind_container(CONTAINERS[name], cpp, args)
        if name in ("Orrin::Callback", "Orrin::Event"):
            return self.bind_callable("Callback" if name == "Orrin::Callback" else "Event", cpp, args[0])
        kind = self.record_kind(declaration)
        if kind == "value":
            full = script_name(declaration)
            return BoundType("Value", cpp, full, class_name=full, defined_in=definition_file(declaration))
        if kind in ("object", "interface"):
            # By reference only: an object parameter `Foo&` is the object itself.
            return self.bind_object(declaration, cpp, nullable=False)
        return self.fail(f"type '{c.spelling}' cannot be bound (no ORRIN_VALUE or ORRIN_CLASS)")

    def bind_container(self, kind: str, cpp: str, args: list[Type]) -> Optional[BoundType]:
        # A map's key and value, or a list's or set's element; a rule for comparing keys is the host's affair.
        bound = [self.bind(arg) for arg in args[:2 if kind == "Map" else 1]]
        if any(b is None for b in bound):
            return None
        if kind == "Map":
            return BoundType(kind, cpp, f"Map<{bound[0].name}, {bound[1].name}>", nullable=True,
                             key=bound[0], element=bound[1])
        return BoundType(kind, cpp, f"{kind}<{bound[0].name}>", nullable=True, element=bound[0])

    def bind_callable(self, kind: str, cpp: str, function: Type) -> Optional[BoundType]:
        function = function.get_canonical()
        if function.kind != TypeKind.FUNCTIONPROTO:
            return self.fail(f"'{cpp}' has no function signature")
        result = self.bind(function.get_result())
        params = [self.bind(arg) for arg in function.argument_types()]
        if result is None or any(p is None for p in params):
            return None
        name = f"{kind}<{result.name}({', '.join(p.name for p in params)})>"
        return BoundType(kind, cpp, name, nullable=True, signature=(result, params))
