"""Reading one folder's headers with libclang into the model."""

from __future__ import annotations

import os
import re
import sys
from typing import Iterable, Optional

from clang.cindex import AccessSpecifier, Config, Cursor, CursorKind, Index, TranslationUnit, Type, TypeKind

from binding import UNSIGNED_KINDS, TypeBinder, class_kind, definition_file, qualified_name, script_name
import definitions
import hook_check
import instances
from model import (BoundType, Class, Enum, Field, Folder, GenerationError, Indexer, Method, Param, Place)
from output import shown_path

LIBCLANG = "/usr/lib/llvm-16/lib/libclang-16.so.1"

# Members that ORRIN_CLASS and its kin declare are the registry's own, not the class's.
MACRO_MEMBERS = instances.MACRO_MEMBERS

RECORDS = (CursorKind.CLASS_DECL, CursorKind.STRUCT_DECL)

if os.path.exists(LIBCLANG):
    Config.set_library_file(LIBCLANG)


def tolerate_new_kinds() -> None:
    """libclang may know cursor kinds (concepts, say) that its Python binding does not; they are not ours to read."""
    original = CursorKind.from_id.__func__

    def from_id(cls, kind_id):
        try:
            return original(cls, kind_id)
        except ValueError:
            return CursorKind.UNEXPOSED_DECL

    CursorKind.from_id = classmethod(from_id)


tolerate_new_kinds()


def annotations(cursor: Cursor) -> list[str]:
    return [child.spelling[len("orrin:"):] for child in cursor.get_children()
            if child.kind == CursorKind.ANNOTATE_ATTR and child.spelling.startswith("orrin:")]


def marks_of(notes: list[str]) -> list[tuple[str, str]]:
    marks = []
    for note in notes:
        if note.startswith("mark="):
            key, _, value = note[len("mark="):].partition("=")
            marks.append((key, value))
    return marks


def option(notes: list[str], key: str) -> Optional[str]:
    for note in notes:
        if note.startswith(key + "="):
            return note[len(key) + 1:]
    return None


def is_public(cursor: Cursor) -> bool:
    return cursor.access_specifier == AccessSpecifier.PUBLIC


def has_default(parameter: Cursor) -> bool:
    return any(token.spelling == "=" for token in parameter.get_tokens())


def is_constexpr(cursor: Cursor) -> bool:
    return any(token.spelling == "constexpr" for token in cursor.get_tokens())


def declaration_of(cursor: Cursor) -> str:
    """A member's declaration as its header spells the types, for the comment above its entry in the tables."""
    static = "static " if cursor.kind == CursorKind.VAR_DECL or (
        cursor.kind == CursorKind.CXX_METHOD and cursor.is_static_method()) else ""
    if cursor.kind in (CursorKind.FIELD_DECL, CursorKind.VAR_DECL):
        return f"{static}{cursor.type.spelling} {cursor.spelling}"
    params = ", ".join(f"{argument.type.spelling} {argument.spelling}".rstrip() for argument in cursor.get_arguments())
    result = "" if cursor.kind == CursorKind.CONSTRUCTOR else f"{cursor.result_type.spelling} "
    const = " const" if cursor.kind == CursorKind.CXX_METHOD and cursor.is_const_method() else ""
    return f"{static}{result}{cursor.spelling}({params}){const}"


class FolderParser:
    """Walks the translation unit of one folder's headers and fills a Folder."""

    def __init__(self, folder: Folder, folder_dir: str, reach: str, hooks: bool, lenient: bool = False):
        self.folder = folder
        self.folder_dir = os.path.realpath(folder_dir)
        self.default_reach = reach
        self.default_hooks = hooks
        self.binder = TypeBinder(self.record_kind)
        self.errors: list[str] = []
        self.warnings: list[str] = []
        self.lenient = lenient
        self.probe_types: dict[str, dict[str, Type]] = {}  # qualified alias -> member -> its type there
        self.overrides: dict[str, Type] = {}
        self.instance_type: Optional[Type] = None  # the generic instance being read, if any

    # --- helpers --------------------------------------------------------------------------------------------------

    def record_kind(self, declaration: Cursor) -> Optional[str]:
        definition = declaration.get_definition() or declaration
        return class_kind(definition)

    def in_folder(self, cursor: Cursor) -> bool:
        location = cursor.location.file
        return location is not None and os.path.realpath(location.name).startswith(self.folder_dir + os.sep)

    def place(self, cursor: Cursor) -> Place:
        location = cursor.location
        name = location.file.name if location.file else "?"
        return Place(shown_path(name), location.line)

    def error(self, cursor: Cursor, what: str) -> None:
        self.errors.append(f"{self.place(cursor)}: error: {what}")

    def bind(self, cursor: Cursor, clang_type, member: str, required: bool) -> Optional[BoundType]:
        bound = self.binder.bind(clang_type)
        if bound is None and required:
            if self.lenient:
                self.warnings.append(f"{self.place(cursor)}: warning: {member} left out: {self.binder.why}")
            else:
                self.error(cursor, f"{member}: {self.binder.why}")
        return bound

    # --- walking --------------------------------------------------------------------------------------------------

    def walk(self, cursor: Cursor) -> None:
        for child in cursor.get_children():
            if not self.in_folder(child):
                continue
            if child.kind == CursorKind.NAMESPACE:
                if child.spelling and child.spelling != "Detail":
                    self.walk(child)
            elif child.kind in RECORDS and child.is_definition():
                kind = class_kind(child)
                if kind:
                    self.read_class(child, kind)
            elif child.kind in RECORDS:
                self.note_forward_declaration(child)
            elif child.kind == CursorKind.ENUM_DECL and child.is_definition():
                if "host_only" not in annotations(child) and child.spelling:
                    self.folder.enums.append(self.read_enum(child))
            elif child.kind == CursorKind.TYPE_ALIAS_DECL and "instance" in annotations(child):
                self.read_instance(child)

    def note_forward_declaration(self, cursor: Cursor) -> None:
        """A header that only declares a class may hold it by reference in members the tables never name, and still
        need it whole where they make or destroy its objects; its unit includes the definition."""
        defined_in = definition_file(cursor)
        if defined_in:
            declared_in = os.path.realpath(cursor.location.file.name)
            self.folder.forward_declared.setdefault(declared_in, set()).add(defined_in)

    def read_enum(self, cursor: Cursor) -> Enum:
        underlying = cursor.enum_type.get_canonical()
        size = {1: 1, 2: 2, 4: 4, 8: 8}.get(underlying.get_size(), 4)
        unsigned = underlying.kind in UNSIGNED_KINDS
        values = []
        for child in cursor.get_children():
            if child.kind == CursorKind.ENUM_CONSTANT_DECL:
                value = child.enum_value
                if value >= 1 << 63:
                    value -= 1 << 64  # the bit pattern, as scripts see it
                values.append((child.spelling, value))
        return Enum(cursor.spelling, script_name(cursor), "::" + qualified_name(cursor), size, unsigned, values,
                    marks_of(annotations(cursor)), self.place(cursor))

    def read_instance(self, alias: Cursor) -> None:
        target = alias.underlying_typedef_type.get_canonical()
        template = instances.template_of(alias)
        kind = class_kind(template) if template is not None else None
        if kind is None:
            self.error(alias, f"ORRIN_INSTANCE({alias.spelling}): '{target.spelling}' is not a reflected class")
            return
        # Member types of the instance come from the probes (see `probes`): libclang shows a template's members
        # only with their parameters unsubstituted.
        self.overrides = self.probe_types.get(qualified_name(alias), {})
        self.instance_type = target
        try:
            cls = self.read_class(template, kind, alias=alias)
        finally:
            self.overrides = {}
            self.instance_type = None
        cls.instance = True

    def read_class(self, cursor: Cursor, kind: str, alias: Optional[Cursor] = None) -> Class:
        notes = annotations(cursor)
        reach = option(notes, "reach") or self.default_reach
        if "host_only" in notes:
            reach = "none"
        hooks = option(notes, "hooks")
        hookable = kind == "object" and (hooks == "on" if hooks else self.default_hooks)
        named = alias or cursor
        full_name = script_name(named)
        namespace = full_name.rpartition(".")[0]
        cpp = "::" + (alias.underlying_typedef_type.get_canonical().spelling if alias else qualified_name(cursor))
        cls = Class(named.spelling, full_name, namespace, cpp, kind, self.place(named), reach, hookable,
                    cursor.is_abstract_record() or kind == "interface", marks=marks_of(notes))
        cls.base = self.base_of(cursor) if kind == "object" else None
        cls.interfaces = self.interfaces_of(cursor)
        cls.made_of = whole_parts(cursor)
        self.folder.classes.append(cls)
        self.read_members(cursor, cls)
        return cls

    def base_of(self, cursor: Cursor) -> Optional[str]:
        """The nearest reflected base class, through the `Super` that ORRIN_CLASS names."""
        for child in cursor.get_children():
            if child.kind == CursorKind.TYPE_ALIAS_DECL and child.spelling == "Super":
                declaration = child.underlying_typedef_type.get_canonical().get_declaration()
                return self.nearest_reflected(declaration)
        return "Orrin.Object"

    def nearest_reflected(self, declaration: Cursor) -> str:
        while declaration is not None:
            declaration = declaration.get_definition() or declaration
            if qualified_name(declaration) == "Orrin::Object":
                return "Orrin.Object"
            if class_kind(declaration) == "object":
                return script_name(declaration)
            bases = [b for b in declaration.get_children() if b.kind == CursorKind.CXX_BASE_SPECIFIER]
            declaration = bases[0].type.get_canonical().get_declaration() if bases else None
        return "Orrin.Object"

    def interfaces_of(self, cursor: Cursor) -> list[str]:
        names = []
        for base in cursor.get_children():
            if base.kind != CursorKind.CXX_BASE_SPECIFIER:
                continue
            declaration = base.type.get_canonical().get_declaration()
            if self.record_kind(declaration) == "interface":
                names.append(script_name(declaration.get_definition() or declaration))
        return names

    # --- members --------------------------------------------------------------------------------------------------

    def reaches(self, cls: Class, member: Cursor, notes: list[str]) -> bool:
        if cls.reach == "none" or "host_only" in notes:
            return False
        return cls.reach == "all" or is_public(member)

    def argument_fields(self, cursor: Cursor) -> list[Cursor]:
        """The fields that a generic instance inherits from a plain struct given as its argument.

        A class template may derive from one of its parameters, so that one set of operations serves several sets
        of fields; each instance then reflects its argument's fields as its own, in their declaration order. Only
        plain structs count: a reflected argument is a class of its own, reached through the registry's bases."""
        if self.instance_type is None:
            return []
        parameter_kinds = (CursorKind.TEMPLATE_TYPE_PARAMETER, CursorKind.TEMPLATE_NON_TYPE_PARAMETER,
                           CursorKind.TEMPLATE_TEMPLATE_PARAMETER)
        parameters = [c.spelling for c in cursor.get_children() if c.kind in parameter_kinds]
        found = []
        for base in cursor.get_children():
            if base.kind != CursorKind.CXX_BASE_SPECIFIER or base.type.spelling not in parameters:
                continue
            argument = self.instance_type.get_template_argument_type(parameters.index(base.type.spelling))
            declaration = argument.get_canonical().get_declaration()
            if declaration.kind not in RECORDS or self.derives_from_object(declaration):
                continue
            found.extend(argument.get_canonical().get_fields())
        return found

    @staticmethod
    def derives_from_object(declaration: Cursor) -> bool:
        declaration = declaration.get_definition() or declaration
        if class_kind(declaration) or qualified_name(declaration) == "Orrin::Object":
            return True
        return any(FolderParser.derives_from_object(b.type.get_canonical().get_declaration())
                   for b in declaration.get_children() if b.kind == CursorKind.CXX_BASE_SPECIFIER)

    def read_members(self, cursor: Cursor, cls: Class) -> None:
        for child in self.argument_fields(cursor):
            self.read_field(cls, child, annotations(child))
        indexers: list[tuple[Cursor, Method]] = []
        for child in cursor.get_children():
            notes = annotations(child)
            if child.kind == CursorKind.FIELD_DECL:
                self.read_field(cls, child, notes)
            elif child.kind == CursorKind.VAR_DECL:
                self.read_static(cls, child, notes)
            elif child.kind == CursorKind.CXX_METHOD and child.spelling not in MACRO_MEMBERS:
                method = self.read_method(cls, child, notes)
                if method and child.spelling == "operator[]":
                    indexers.append((child, method))
                elif method:
                    cls.methods.append(method)
            elif child.kind == CursorKind.CONSTRUCTOR:
                self.read_constructor(cls, child, notes)
            elif child.kind in RECORDS and child.is_definition():
                kind = class_kind(child)
                if kind:
                    cls.nested_classes.append(self.read_class(child, kind).full_name)
            elif child.kind == CursorKind.ENUM_DECL and child.is_definition() and "host_only" not in notes:
                cls.nested_enums.append(self.read_enum(child))
        self.read_indexers(cls, indexers)
        self.group_overloads(cls)
        declares_constructor = any(c.kind == CursorKind.CONSTRUCTOR for c in cursor.get_children())
        if not declares_constructor and not cls.abstract and cls.kind != "interface" and cls.reach != "none":
            # The implicit default constructor.
            result = BoundType("Object" if cls.kind == "object" else "Value", cls.cpp, cls.full_name,
                               class_name=cls.full_name)
            cls.constructors.append(Method("new", "new", result, cls.cpp, [], cls.place, static=True,
                                           hooked=cls.hookable, declaration=f"{cls.name}()"))

    def read_field(self, cls: Class, cursor: Cursor, notes: list[str]) -> None:
        script = self.reaches(cls, cursor, notes)
        public_stored = is_public(cursor) and "not_stored" not in notes and "host_only" not in notes
        stored = ("stored" in notes or public_stored) and cls.kind != "interface"
        if cursor.type.kind in (TypeKind.LVALUEREFERENCE, TypeKind.RVALUEREFERENCE):
            stored = False
        if not script and not stored:
            return
        member = f"field {cls.cpp[2:]}::{cursor.spelling}"
        field_type = self.overrides.get(f"f_{cursor.spelling}", cursor.type)
        bound = self.bind(cursor, field_type, member, required=True)
        if bound is None:
            return
        read_only = field_type.is_const_qualified()
        cls.fields.append(Field(cursor.spelling, option(notes, "name") or cursor.spelling, bound,
                                field_type.get_canonical().spelling, self.place(cursor), read_only=read_only,
                                stored=stored and not read_only, script=script, marks=marks_of(notes),
                                declaration=declaration_of(cursor), private=not is_public(cursor)))

    def read_static(self, cls: Class, cursor: Cursor, notes: list[str]) -> None:
        script = self.reaches(cls, cursor, notes)
        if not script:
            return
        member = f"static {cls.cpp[2:]}::{cursor.spelling}"
        bound = self.bind(cursor, cursor.type, member, required=True)
        if bound is None:
            return
        constant = is_constexpr(cursor) or cursor.type.is_const_qualified()
        entry = Field(cursor.spelling, option(notes, "name") or cursor.spelling, bound, cursor.type.get_canonical().spelling,
                      self.place(cursor), static=True, read_only=constant, script=script, constant=constant,
                      marks=marks_of(notes), declaration=declaration_of(cursor), private=not is_public(cursor))
        (cls.constants if constant else cls.fields).append(entry)

    def needs_hook(self, cls: Class, cursor: Cursor, notes: list[str]) -> bool:
        return (cls.hookable and "no_hook" not in notes and "host_only" not in notes
                and not cursor.is_pure_virtual_method() and not cursor.is_default_method()
                and not cursor.is_deleted_method() and not cursor.spelling.startswith("operator"))

    def read_params(self, cls: Class, cursor: Cursor, member: str, required: bool,
                    types: Optional[list[Type]] = None) -> Optional[list[Param]]:
        params = []
        for i, argument in enumerate(cursor.get_arguments()):
            notes = annotations(argument)
            argument_type = types[i] if types else argument.type
            bound = self.bind(argument, argument_type, f"{member}, parameter '{argument.spelling}'", required)
            if bound is None:
                return None
            # Anchored at the global scope, as the bound types are: the hook slot keys spell it inside Orrin.
            spelling = re.sub(r"(?<![\w:])(?=[A-Za-z_]\w*::)", "::", argument_type.get_canonical().spelling)
            param = Param(argument.spelling, spelling, bound, has_default(argument),
                          "out" in notes, "in_out" in notes, "variadic" in notes)
            if not self.check_param(argument, param, member):
                return None
            params.append(param)
        return params

    def check_param(self, cursor: Cursor, param: Param, member: str) -> bool:
        reference = cursor.type.kind == TypeKind.LVALUEREFERENCE
        const = cursor.type.get_pointee().is_const_qualified() if reference else False
        if (param.out or param.in_out) and not (reference and not const):
            self.error(cursor, f"{member}: OUT and IN_OUT parameter '{param.name}' must be a non-const reference")
            return False
        if reference and not const and not (param.out or param.in_out) and param.type.kind != "Object":
            self.error(cursor, f"{member}: parameter '{param.name}' is a non-const reference; mark it OUT or IN_OUT")
            return False
        if param.variadic and param.type.kind != "List":
            self.error(cursor, f"{member}: VARIADIC parameter '{param.name}' must be a List")
            return False
        return True

    def read_method(self, cls: Class, cursor: Cursor, notes: list[str]) -> Optional[Method]:
        name = cursor.spelling
        script = self.reaches(cls, cursor, notes)
        hooked = self.needs_hook(cls, cursor, notes)
        if name.startswith("operator") and name != "operator[]":
            return None
        if hooked:
            self.require_hook(cls, cursor)
        if not script and not hooked:
            return None
        member = f"method {cls.cpp[2:]}::{name}"
        result_type, param_types = cursor.result_type, None
        if self.overrides:
            probed = self.overrides.get(f"m_{name}")
            if probed is None:
                if script:
                    self.error(cursor, f"{member}: an overloaded method of a generic class cannot be reflected")
                return None
            function = probed.get_pointee()  # a pointer to a member function, or to a static one
            result_type, param_types = function.get_result(), list(function.argument_types())
        result = self.bind(cursor, result_type, f"{member}, result", required=script)
        params = self.read_params(cls, cursor, member, required=script, types=param_types)
        if result is None or params is None:
            return None
        script_name_ = option(notes, "name") or name
        method = Method(name, script_name_, result, result_type.get_canonical().spelling, params, self.place(cursor),
                        static=cursor.is_static_method(), const=cursor.is_const_method(), script=script,
                        hooked=hooked, extension="extension" in notes, routine=result.kind == "Routine",
                        property="property" in notes, marks=marks_of(notes), declaration=declaration_of(cursor),
                        private=not is_public(cursor))
        if method.extension and (not method.static or not params or params[0].type.kind not in ("Object", "Value")):
            self.error(cursor, f"{member}: an EXTENSION is a static whose first parameter is the extended object")
        if method.property and not self.property_shape(method):
            self.error(cursor, f"{member}: a PROPERTY is a getter without parameters or a setter with one")
        return method

    @staticmethod
    def property_shape(method: Method) -> bool:
        getter = not method.params and method.result.kind != "Void"
        setter = len(method.params) == 1 and method.result.kind == "Void"
        return getter or setter

    def require_hook(self, cls: Class, cursor: Cursor) -> None:
        key = (qualified_name(cursor.semantic_parent), cursor.spelling)
        self.folder.hooked_definitions.setdefault(key, set()).add(len(list(cursor.get_arguments())))
        if cursor.is_definition():
            names = [argument.spelling or None for argument in cursor.get_arguments()]
            fault = hook_check.check_inline(list(cursor.get_tokens()), cursor.spelling, names)
            if fault:
                self.error(cursor, f"{cls.cpp[2:]}::{cursor.spelling}: {fault}")

    def read_constructor(self, cls: Class, cursor: Cursor, notes: list[str]) -> None:
        if cls.abstract or cls.kind == "interface" or not is_public(cursor) or "host_only" in notes:
            return
        if cursor.is_copy_constructor() or cursor.is_move_constructor() or cursor.is_deleted_method():
            return
        if self.overrides and list(cursor.get_arguments()):
            return  # a generic instance is made by its default constructor only
        script = cls.reach != "none"
        member = f"constructor of {cls.cpp[2:]}"
        params = self.read_params(cls, cursor, member, required=script)
        if params is None:
            return
        result = BoundType("Object" if cls.kind == "object" else "Value", cls.cpp, cls.full_name,
                           class_name=cls.full_name)
        cls.constructors.append(Method("new", "new", result, cls.cpp, params, self.place(cursor), static=True,
                                       script=script, hooked=cls.hookable, marks=marks_of(notes),
                                       declaration=declaration_of(cursor)))

    def read_indexers(self, cls: Class, operators: list[tuple[Cursor, Method]]) -> None:
        by_key: dict[str, Indexer] = {}
        for cursor, method in operators:
            if len(method.params) != 1:
                continue
            key = method.params[0]
            result = cursor.result_type
            writable = (result.kind == TypeKind.LVALUEREFERENCE and not result.get_pointee().is_const_qualified()
                        and not method.const)
            entry = by_key.get(key.type.identity)
            if entry is None:
                entry = Indexer(key.type, key.cpp, method.result, writable, method.script, method.declaration,
                                method.place)
                by_key[key.type.identity] = entry
                cls.indexers.append(entry)
            entry.writable = entry.writable or writable

    @staticmethod
    def group_overloads(cls: Class) -> None:
        """Overloads of one name side by side, in the order of their first declaration."""
        order: dict[str, int] = {}
        for method in cls.methods:
            order.setdefault(method.script_name, len(order))
        cls.methods.sort(key=lambda m: order[m.script_name])


QUOTED_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def quoted_includes(files: Iterable[str], include_dirs: list[str]) -> dict[str, set[str]]:
    """The project headers that each file includes, read from its text: the parse reports a header only where it
    was first entered, so it cannot tell what a header that comes later can see."""
    found = {}
    for path in files:
        try:
            with open(path, encoding="utf-8", errors="replace") as source:
                text = source.read()
        except OSError:
            continue
        targets = set()
        for spelling in QUOTED_INCLUDE.findall(text):
            for base in [os.path.dirname(path)] + include_dirs:
                candidate = os.path.join(base, spelling)
                if os.path.isfile(candidate):
                    targets.add(os.path.realpath(candidate))
                    break
        found[path] = targets
    return found


def whole_parts(cursor: Cursor) -> set[str]:
    """The files that define a class, its bases and the classes it holds by value, all of them: making or destroying
    one of its objects makes or destroys theirs, so the classes those files only declare must be complete there."""
    files: set[str] = set()
    seen: set[int] = set()
    pending = [cursor]
    while pending:
        definition = pending.pop().get_definition()
        if definition is None or definition.location.file is None or definition.hash in seen:
            continue
        seen.add(definition.hash)
        files.add(os.path.realpath(definition.location.file.name))
        for child in definition.get_children():
            held = child.type.get_canonical()
            by_value = child.kind == CursorKind.FIELD_DECL and held.kind == TypeKind.RECORD
            if child.kind == CursorKind.CXX_BASE_SPECIFIER or by_value:
                part = held.get_declaration()
                if part.kind in RECORDS:
                    pending.append(part)
    return files


def umbrella(headers: Iterable[str]) -> str:
    return "".join(f'#include "{header}"\n' for header in headers)


def instance_aliases(unit: TranslationUnit, parser: "FolderParser") -> list[Cursor]:
    return [c for c in unit.cursor.walk_preorder()
            if c.kind == CursorKind.TYPE_ALIAS_DECL and parser.in_folder(c) and "instance" in annotations(c)]


def parse_folder(name: str, folder_dir: str, include_root: str, include_dirs: list[str], reach: str,
                 hooks: bool, extra_args: list[str], lenient: bool = False) -> Folder:
    headers = sorted(
        os.path.relpath(os.path.join(root, file), include_root)
        for root, _, files in os.walk(folder_dir) for file in files if file.endswith(".h"))
    folder = Folder(name, headers, os.path.realpath(include_root))
    if not headers:
        return folder
    source = os.path.join(folder_dir, "__reflected_headers__.cpp")
    args = ["-x", "c++", "-std=c++20", "-DORRIN_REFLECTING", "-Wno-everything"] + \
        [f"-I{d}" for d in include_dirs] + extra_args
    parser = FolderParser(folder, folder_dir, reach, hooks, lenient)

    def parse(text: str) -> TranslationUnit:
        unit = Index.create().parse(source, args=args, unsaved_files=[(source, text)],
                                    options=TranslationUnit.PARSE_INCOMPLETE)
        problems = [str(d) for d in unit.diagnostics if d.severity >= 3]
        if problems:
            raise GenerationError("\n".join(problems))
        return unit

    unit = parse(umbrella(headers))
    aliases = instance_aliases(unit, parser)
    if aliases:
        unit = parse(umbrella(headers) + instances.probes(aliases))
        aliases = instance_aliases(unit, parser)
        parser.probe_types = instances.probe_types(unit, aliases)
        for alias in aliases:
            template = instances.template_of(alias)
            kind = class_kind(template) if template is not None else None
            if kind is not None:
                parser.binder.instances[alias.underlying_typedef_type.get_canonical().spelling] = \
                    (script_name(alias), kind)
    folder.included_files = {os.path.realpath(include.include.name) for include in unit.get_includes()}
    folder.includes = quoted_includes(folder.included_files, include_dirs)
    parser.walk(unit.cursor)
    for qualified in sorted(parser.binder.incomplete):
        header = definitions.defining_header(qualified, include_root)
        if header is None:
            parser.errors.append(f"error: '{qualified}' is only declared in {name}, and no header under "
                                 f"{shown_path(include_root)} defines it")
        else:
            folder.declared_elsewhere[qualified] = header
    for warning in parser.warnings:
        print(warning, file=sys.stderr)
    if parser.errors:
        raise GenerationError("\n".join(parser.errors))
    return folder
