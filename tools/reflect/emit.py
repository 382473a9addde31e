"""Writing one folder's tables as C++ (the declarations they fill are in core/registry.h)."""

from __future__ import annotations

import re
from model import BoundType, Class, Enum, Field, Folder, Indexer, Method, Param

# Kinds that travel by address and so have a LifeOps.
BY_ADDRESS = {"Value", "Optional", "Routine", "Any"}
CONTAINERS = {"List", "Array", "Set", "Map"}


def literal(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def identifier(text: str) -> str:
    return re.sub(r"\W", "_", text)


def decayed(cpp: str) -> str:
    return f"std::remove_cvref_t<{cpp}>"


class Emitter:
    """Collects the lines of the Access specialisation of one folder."""

    def __init__(self, folder: Folder):
        self.folder = folder
        self.lines: list[str] = []
        self.types: dict[str, str] = {}  # identity -> constant name
        self.signatures = 0
        self.class_slots: dict[str, int] = {}
        self.enum_slots: dict[str, int] = {}

    def out(self, line: str = "") -> None:
        self.lines.append(("  " + line) if line else "")

    # --- cross-table names ----------------------------------------------------------------------------------------

    def class_slot(self, full_name: str) -> str:
        index = self.class_slots.setdefault(full_name, len(self.class_slots))
        return f"&classSlots[{index}]"

    def enum_slot(self, full_name: str) -> str:
        index = self.enum_slots.setdefault(full_name, len(self.enum_slots))
        return f"&enumSlots[{index}]"

    # --- types ----------------------------------------------------------------------------------------------------

    def type_ref(self, bound: BoundType) -> str:
        """`&tN`, the TypeInfo of a bound type, emitting it (and what it refers to) on first use."""
        name = self.types.get(bound.identity)
        if name:
            return f"&{name}"
        element = self.type_ref(bound.element) if bound.element else "nullptr"
        key = self.type_ref(bound.key) if bound.key else "nullptr"
        signature = self.signature_ref(bound.signature) if bound.signature else "nullptr"
        name = f"t{len(self.types)}"
        self.types[bound.identity] = name
        # An object taken by reference is spelled as its class, which may be only declared here.
        by_reference = bound.kind == "Object" and not bound.nullable
        cpp_type = "nullptr" if bound.kind in ("Void", "Class") or by_reference else f"&typeid({bound.cpp})"
        life = f"&Life<{bound.cpp}>::kOps" if bound.kind in BY_ADDRESS else "nullptr"
        make = f"&MakeStorage<{bound.cpp}>" if bound.kind in CONTAINERS else "nullptr"
        cls = self.class_slot(bound.class_name) if bound.class_name else "nullptr"
        enum = self.enum_slot(bound.enum_name) if bound.enum_name else "nullptr"
        nullable = "true" if bound.nullable else "false"
        any_form = "nullptr, nullptr"
        if bound.kind in ("Value", "Any"):
            any_form = f"AnyForm<{bound.cpp}>::FromOrNull(), AnyForm<{bound.cpp}>::ToOrNull()"
        self.out(f"static constexpr TypeInfo {name}{{TypeKind::{bound.kind}, {bound.size}, {nullable}, "
                 f"{literal(bound.name)}, {cpp_type}, {life}, {make}, {element}, {key}, {cls}, {enum}, "
                 f"{signature}, {any_form}}};")
        return f"&{name}"

    def signature_ref(self, signature: tuple[BoundType, list[BoundType]]) -> str:
        result, params = signature
        result_ref = self.type_ref(result)
        param_refs = [self.type_ref(p) for p in params]
        name = f"s{self.signatures}"
        self.signatures += 1
        if param_refs:
            entries = ", ".join(f'{{"", {ref}, 0}}' for ref in param_refs)
            self.out(f"static constexpr ParamInfo {name}_params[] = {{{entries}}};")
            self.out(f"static constexpr Signature {name}{{{result_ref}, {name}_params, {len(param_refs)}}};")
        else:
            self.out(f"static constexpr Signature {name}{{{result_ref}, {{}}, 0}};")
        return f"&{name}"

    def marks(self, prefix: str, marks: list[tuple[str, str]]) -> str:
        if not marks:
            return "{}"
        entries = ", ".join(f"{{{literal(k)}, {literal(v)}}}" for k, v in marks)
        self.out(f"static constexpr MarkInfo {prefix}_marks[] = {{{entries}}};")
        return f"{prefix}_marks"

    # --- members --------------------------------------------------------------------------------------------------

    def self_of(self, cls: Class) -> str:
        return f"SelfAs<{cls.cpp}>(self, {literal(cls.full_name)})"

    def field_accessors(self, cls: Class, prefix: str, entry: Field) -> tuple[str, str, str]:
        target = f"{cls.cpp}::{entry.name}" if entry.static else f"{self.self_of(cls)}.{entry.name}"
        read = f"{prefix}_read"
        self.out(f"static Arg {read}([[maybe_unused]] Arg self) {{ return ResultArg({target}); }}")
        write = "nullptr"
        if not entry.read_only:
            write = f"{prefix}_write"
            self.out(f"static void {write}([[maybe_unused]] Arg self, Arg value) {{ Store({target}, value); }}")
        address = "nullptr"
        if not entry.static:
            address = f"{prefix}_address"
            self.out(f"static void* {address}(Arg self) {{ return &{target}; }}")
        return read, write, address

    def field_entries(self, cls: Class, prefix: str, fields: list[Field]) -> str:
        if not fields:
            return "{}"
        entries = []
        for i, entry in enumerate(fields):
            read, write, address = self.field_accessors(cls, f"{prefix}_{i}", entry)
            flags = self.flags(static=entry.static, script=entry.script, stored=entry.stored,
                               read_only=entry.read_only)
            type_ref = self.type_ref(entry.type)
            marks = self.marks(f"{prefix}_{i}", entry.marks)
            entries.append(f"{{{literal(entry.script_name)}, {type_ref}, {flags}, &{read}, "
                           f"{'&' + write if write != 'nullptr' else write}, "
                           f"{'&' + address if address != 'nullptr' else address}, {marks}}}")
        self.out(f"static constexpr FieldInfo {prefix}[] = {{{', '.join(entries)}}};")
        return prefix

    @staticmethod
    def flags(**set_flags: bool) -> str:
        names = {"static": "kStatic", "script": "kScript", "stored": "kStored", "read_only": "kReadOnly",
                 "const": "kConst", "extension": "kExtension", "routine": "kRoutine", "constructor": "kConstructor"}
        chosen = [f"MemberFlags::{names[k]}" for k, v in set_flags.items() if v]
        return " | ".join(chosen) if chosen else "MemberFlags::kNone"

    def argument(self, index: int, param: Param) -> str:
        if param.out or param.in_out:
            return f"p{index}"
        return f"ArgAs<{param.cpp}>(f.args[{index}], {literal(param.name)})"

    def call_expression(self, cls: Class, method: Method, count: int, is_constructor: bool) -> str:
        arguments = ", ".join(self.argument(i, p) for i, p in enumerate(method.params[:count]))
        if is_constructor:
            return f"New<{cls.cpp}>({arguments})" if cls.kind == "object" else f"{cls.cpp}({arguments})"
        if method.static:
            return f"{cls.cpp}::{method.name}({arguments})"
        return f"self.{method.name}({arguments})"

    def call_statement(self, cls: Class, method: Method, count: int, is_constructor: bool, result: str) -> str:
        call = self.call_expression(cls, method, count, is_constructor)
        if is_constructor and cls.kind == "object":
            return f"auto made = {call}; f.Push(*{result}, Arg::ObjectRef(ObjectPointer(made.Get())));"
        if is_constructor:
            return f"auto made = {call}; f.Push(*{result}, Arg::Pointer(&made));"
        if method.result.kind == "Void":
            return f"{call};"
        return f"decltype(auto) r = {call}; f.Push(*{result}, ResultArg(r));"

    def invoker(self, cls: Class, name: str, method: Method, is_constructor: bool) -> None:
        result = self.type_ref(method.result)
        outs = [(i, p, self.type_ref(p.type)) for i, p in enumerate(method.params) if p.out or p.in_out]
        self.out(f"static void {name}([[maybe_unused]] CallFrame& f) {{")
        if not method.static and not is_constructor:
            self.out(f"  auto& self = SelfAs<{cls.cpp}>(f.self, {literal(cls.full_name)});")
        for i, param, _ in outs:
            initial = f"FromArg<{decayed(param.cpp)}>(f.args[{i}])" if param.in_out else "{}"
            self.out(f"  {decayed(param.cpp)} p{i} = {initial};")
        required = next((i for i, p in enumerate(method.params) if p.has_default), len(method.params))
        counts = list(range(required, len(method.params) + 1))
        if len(counts) == 1:
            self.out(f"  {{ {self.call_statement(cls, method, counts[0], is_constructor, result)} }}")
        else:
            for count in counts[:-1]:
                keyword = "if" if count == counts[0] else "} else if"
                test = f"f.count <= {count}" if count == counts[0] else f"f.count == {count}"
                self.out(f"  {keyword} ({test}) {{")
                self.out(f"    {self.call_statement(cls, method, count, is_constructor, result)}")
            self.out("  } else {")
            self.out(f"    {self.call_statement(cls, method, counts[-1], is_constructor, result)}")
            self.out("  }")
        for i, param, type_ref in outs:
            self.out(f"  f.Push(*{type_ref}, ResultArg(p{i}));")
        self.out("}")

    def params(self, prefix: str, method: Method) -> str:
        if not method.params:
            return "{}"
        entries = []
        for param in method.params:
            flags = [flag for flag, on in (("kHasDefault", param.has_default), ("kOut", param.out),
                                           ("kInOut", param.in_out), ("kVariadic", param.variadic)) if on]
            flag_text = " | ".join(f"ParamInfo::{f}" for f in flags) or "ParamInfo::kNone"
            entries.append(f"{{{literal(param.name)}, {self.type_ref(param.type)}, {flag_text}}}")
        self.out(f"static constexpr ParamInfo {prefix}_params[] = {{{', '.join(entries)}}};")
        return f"{prefix}_params"

    def slot(self, cls: Class, method: Method, is_constructor: bool) -> str:
        if not method.hooked:
            return "nullptr"
        if is_constructor:
            return f"&kConstructorSlot<{cls.cpp}>"
        keys = "".join(f", {decayed(p.cpp)}" for p in method.params)
        return f"&kHookSlot<{cls.cpp}, {literal(method.name)}{keys}>"

    def method_entries(self, cls: Class, prefix: str, methods: list[Method], constructors: bool) -> str:
        if not methods:
            return "{}"
        entries = []
        for i, method in enumerate(methods):
            name = f"{prefix}_{i}"
            self.invoker(cls, name, method, constructors)
            params = self.params(name, method)
            required = sum(1 for p in method.params if not (p.has_default or p.out or p.variadic))
            flags = self.flags(static=method.static, script=method.script, const=method.const,
                               extension=method.extension, routine=method.routine, constructor=constructors)
            marks = self.marks(name, method.marks)
            entries.append(f"{{{literal(method.script_name)}, {{{self.type_ref(method.result)}, {params}, "
                           f"{required}}}, {flags}, &{name}, {self.slot(cls, method, constructors)}, {marks}}}")
        self.out(f"static constexpr MethodInfo {prefix}[] = {{{', '.join(entries)}}};")
        return prefix

    def properties(self, cls: Class, prefix: str, methods_name: str) -> str:
        found: dict[str, dict] = {}
        for i, method in enumerate(cls.methods):
            if not method.property:
                continue
            name = re.sub(r"^(Get|Set)(?=[A-Za-z_])", "", method.script_name)
            entry = found.setdefault(name, {"getter": "nullptr", "setter": "nullptr", "type": None,
                                            "static": method.static, "script": method.script})
            if method.params:
                entry["setter"] = f"&{methods_name}[{i}]"
                entry["type"] = entry["type"] or method.params[0].type
            else:
                entry["getter"] = f"&{methods_name}[{i}]"
                entry["type"] = method.result
        if not found:
            return "{}"
        entries = []
        for name, entry in found.items():
            flags = self.flags(static=entry["static"], script=entry["script"],
                               read_only=entry["setter"] == "nullptr")
            entries.append(f"{{{literal(name)}, {self.type_ref(entry['type'])}, {flags}, {entry['getter']}, "
                           f"{entry['setter']}}}")
        self.out(f"static constexpr PropertyInfo {prefix}[] = {{{', '.join(entries)}}};")
        return prefix

    def indexers(self, cls: Class, prefix: str, indexers: list[Indexer]) -> str:
        if not indexers:
            return "{}"
        entries = []
        for i, indexer in enumerate(indexers):
            name = f"{prefix}_{i}"
            key_type, value_type = self.type_ref(indexer.key), self.type_ref(indexer.type)
            key = f"ArgAs<{indexer.key_cpp}>(f.args[0], \"key\")"
            self.out(f"static void {name}_get(CallFrame& f) {{")
            self.out(f"  auto& self = SelfAs<{cls.cpp}>(f.self, {literal(cls.full_name)});")
            self.out(f"  decltype(auto) r = self[{key}]; f.Push(*{value_type}, ResultArg(r));")
            self.out("}")
            self.out(f"static constexpr ParamInfo {name}_get_params[] = {{{{\"key\", {key_type}, 0}}}};")
            accessors = [f"{{\"[]\", {{{value_type}, {name}_get_params, 1}}, "
                         f"{self.flags(script=indexer.script)}, &{name}_get, nullptr, {{}}}}"]
            if indexer.writable:
                self.out(f"static void {name}_set(CallFrame& f) {{")
                self.out(f"  auto& self = SelfAs<{cls.cpp}>(f.self, {literal(cls.full_name)});")
                self.out(f"  Store(self[{key}], f.args[1]);")
                self.out("}")
                void = self.type_ref(BoundType("Void", "void", "void"))
                self.out(f"static constexpr ParamInfo {name}_set_params[] = {{{{\"key\", {key_type}, 0}}, "
                         f"{{\"value\", {value_type}, 0}}}};")
                accessors.append(f"{{\"[]=\", {{{void}, {name}_set_params, 2}}, {self.flags(script=indexer.script)}, "
                                 f"&{name}_set, nullptr, {{}}}}")
            self.out(f"static constexpr MethodInfo {name}_accessors[] = {{{', '.join(accessors)}}};")
            setter = f"&{name}_accessors[1]" if indexer.writable else "nullptr"
            entries.append(f"{{{key_type}, {value_type}, {self.flags(script=indexer.script)}, "
                           f"&{name}_accessors[0], {setter}}}")
        self.out(f"static constexpr IndexerInfo {prefix}[] = {{{', '.join(entries)}}};")
        return prefix

    # --- classes and enumerations ---------------------------------------------------------------------------------

    def enum(self, prefix: str, entry: Enum) -> str:
        values = ", ".join(f"{{{literal(n)}, {v}}}" for n, v in entry.values)
        self.out(f"static constexpr EnumValue {prefix}_values[] = {{{values}}};" if values else "")
        marks = self.marks(prefix, entry.marks)
        unsigned = "true" if entry.unsigned else "false"
        self.out(f"static constexpr EnumInfo {prefix}{{{literal(entry.name)}, {literal(entry.full_name)}, "
                 f"&typeid({entry.cpp}), {entry.size}, {unsigned}, {prefix + '_values' if values else '{}'}, "
                 f"{marks}}};")
        return prefix

    def slot_list(self, prefix: str, names: list[str]) -> str:
        if not names:
            return "{}"
        entries = ", ".join(self.class_slot(n) for n in names)
        self.out(f"static constexpr const ClassInfo* const* {prefix}[] = {{{entries}}};")
        return prefix

    def cls(self, prefix: str, cls: Class, enum_names: dict[int, str]) -> str:
        self.out(f"// {cls.full_name}")
        fields = self.field_entries(cls, f"{prefix}_fields", cls.fields)
        constants = self.field_entries(cls, f"{prefix}_constants", cls.constants)
        methods = self.method_entries(cls, f"{prefix}_methods", cls.methods, constructors=False)
        constructors = self.method_entries(cls, f"{prefix}_new", cls.constructors, constructors=True)
        properties = self.properties(cls, f"{prefix}_properties", methods)
        indexers = self.indexers(cls, f"{prefix}_indexers", cls.indexers)
        interfaces = self.slot_list(f"{prefix}_interfaces", cls.interfaces)
        nested = self.slot_list(f"{prefix}_nested", cls.nested_classes)
        nested_enums = "{}"
        if cls.nested_enums:
            entries = ", ".join(f"&{enum_names[id(e)]}" for e in cls.nested_enums)
            self.out(f"static constexpr const EnumInfo* {prefix}_enums[] = {{{entries}}};")
            nested_enums = f"{prefix}_enums"
        marks = self.marks(prefix, cls.marks)
        flags = [flag for flag, on in (("kHookable", cls.hookable), ("kValue", cls.kind == "value"),
                                       ("kAbstract", cls.abstract), ("kInterface", cls.kind == "interface"),
                                       ("kInstance", cls.instance)) if on]
        flag_text = " | ".join(f"ClassInfo::{f}" for f in flags) or "ClassInfo::kNone"
        base = self.class_slot(cls.base) if cls.base else "nullptr"
        life = f"&Life<{cls.cpp}>::kOps" if cls.kind == "value" else "nullptr"
        size = f"sizeof({cls.cpp})" if cls.kind == "value" else "0"
        to_any = f"AnyForm<{cls.cpp}>::ToOrNull()" if cls.kind == "value" else "nullptr"
        self.out(f"static constexpr ClassInfo {prefix}{{{literal(cls.name)}, {literal(cls.full_name)}, "
                 f"{literal(cls.namespace)}, &typeid({cls.cpp}), {flag_text}, Reach::{cls.reach.capitalize()}, "
                 f"{base}, {interfaces}, {nested}, {nested_enums}, {fields}, {constants}, {properties}, {indexers}, "
                 f"{methods}, {constructors}, {marks}, {life}, {size}, {to_any}}};")
        return prefix

    def body(self) -> list[str]:
        enum_names: dict[int, str] = {}
        all_enums = list(self.folder.enums) + [e for c in self.folder.classes for e in c.nested_enums]
        enum_list = [self.enum(f"e{i}", entry) for i, entry in enumerate(all_enums)]
        for i, entry in enumerate(all_enums):
            enum_names[id(entry)] = enum_list[i]
        class_list = [self.cls(f"c{i}", cls, enum_names) for i, cls in enumerate(self.folder.classes)]
        for cls in self.folder.classes:
            self.class_slot(cls.full_name)
        self.out()
        self.out(self.pointer_array("const ClassInfo*", "classes", class_list))
        self.out(self.pointer_array("const EnumInfo*", "enums", enum_list))
        self.out(f"static constexpr FolderTables tables{{{literal(self.folder.name)}, "
                 f"{'classes' if class_list else '{}'}, {'enums' if enum_list else '{}'}, "
                 f"{'classSlots' if self.class_slots else '{}'}, {'classSlotNames' if self.class_slots else '{}'}, "
                 f"{'enumSlots' if self.enum_slots else '{}'}, {'enumSlotNames' if self.enum_slots else '{}'}}};")
        return self.lines

    @staticmethod
    def pointer_array(element: str, name: str, items: list[str]) -> str:
        if not items:
            return f"// no {name}"
        return f"static constexpr {element} {name}[] = {{{', '.join('&' + i for i in items)}}};"

    def slots_declarations(self) -> list[str]:
        lines = []
        if self.class_slots:
            names = ", ".join(literal(n) for n in self.class_slots)
            lines.append(f"  static inline const ClassInfo* classSlots[{len(self.class_slots)}] = {{}};")
            lines.append(f"  static constexpr const char* classSlotNames[] = {{{names}}};")
        if self.enum_slots:
            names = ", ".join(literal(n) for n in self.enum_slots)
            lines.append(f"  static inline const EnumInfo* enumSlots[{len(self.enum_slots)}] = {{}};")
            lines.append(f"  static constexpr const char* enumSlotNames[] = {{{names}}};")
        return lines


def render(folder: Folder, extra_includes: list[str]) -> str:
    emitter = Emitter(folder)
    body = emitter.body()
    tag = f"ReflectedFolder_{identifier(folder.name)}"
    includes = "".join(f'#include "{h}"\n' for h in sorted(set(folder.headers) | set(extra_includes)))
    lines = [
        f"// The reflection tables of {folder.name}, generated by tools/reflect from its headers. Do not edit.",
        "",
        '#include "core/reflect_ops.h"',
        "",
        includes,
        "namespace Orrin::Detail {",
        "",
        f"struct {tag};",
        "",
        "template <>",
        f"struct Access<{tag}> {{",
        *emitter.slots_declarations(),
        *body,
        "};",
        "",
        "namespace {",
        f"const bool registered = (RegisterFolder(Access<{tag}>::tables), true);",
        "}  // namespace",
        "",
        "}  // namespace Orrin::Detail",
        "",
    ]
    return "\n".join(lines)
