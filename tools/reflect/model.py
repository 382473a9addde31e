"""What the generator learns about one folder: classes, their members, enumerations, and the types they use."""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Optional


class GenerationError(Exception):
    """A fault in the reflected sources; the message names the place and the member."""


@dataclass
class Place:
    file: str
    line: int

    def __str__(self) -> str:
        return f"{self.file}:{self.line}"


@dataclass
class BoundType:
    """A C++ type that the tables can carry, one TypeInfo constant in the output."""

    kind: str  # a TypeKind enumerator
    cpp: str  # the decayed C++ spelling, usable inside the generated code
    name: str  # as messages show it
    size: int = 0
    nullable: bool = False
    element: Optional[BoundType] = None
    key: Optional[BoundType] = None
    class_name: Optional[str] = None  # Object/Value/Class: the class's full script name
    enum_name: Optional[str] = None
    signature: Optional[tuple[BoundType, list[BoundType]]] = None  # Callback/Event: result and parameters
    # Where the class or enumeration a type names is defined (a real path), or, for a class the folder only
    # declares, its qualified C++ name; a unit that uses the type includes its definition. Not part of the identity.
    defined_in: Optional[str] = None
    declared_only: Optional[str] = None

    @property
    def identity(self) -> str:
        return f"{self.kind}|{self.cpp}|{self.nullable}"


@dataclass
class Param:
    name: str
    cpp: str  # the declared type, references and const kept
    type: BoundType
    has_default: bool = False
    out: bool = False
    in_out: bool = False
    variadic: bool = False


@dataclass
class Method:
    name: str  # C++ name
    script_name: str
    result: BoundType
    result_cpp: str
    params: list[Param]
    place: Place
    static: bool = False
    const: bool = False
    script: bool = True
    hooked: bool = False  # has a slot
    extension: bool = False
    routine: bool = False
    property: bool = False
    marks: list[tuple[str, str]] = field(default_factory=list)
    declaration: str = ""  # as the header spells it, for the tables' comments
    private: bool = False  # not public in C++


@dataclass
class Field:
    name: str
    script_name: str
    type: BoundType
    cpp: str
    place: Place
    static: bool = False
    read_only: bool = False
    stored: bool = False
    script: bool = True
    constant: bool = False
    marks: list[tuple[str, str]] = field(default_factory=list)
    declaration: str = ""
    private: bool = False


@dataclass
class Indexer:
    key: BoundType
    key_cpp: str
    type: BoundType
    writable: bool
    script: bool
    declaration: str = ""
    place: Optional[Place] = None


@dataclass
class Enum:
    name: str
    full_name: str
    cpp: str
    size: int
    unsigned: bool
    values: list[tuple[str, int]]
    marks: list[tuple[str, str]] = field(default_factory=list)
    place: Optional[Place] = None


@dataclass
class Class:
    name: str
    full_name: str
    namespace: str
    cpp: str
    kind: str  # object, value or interface
    place: Place
    reach: str  # none, public, all
    hookable: bool
    abstract: bool
    instance: bool = False
    base: Optional[str] = None  # full script name
    interfaces: list[str] = field(default_factory=list)
    nested_classes: list[str] = field(default_factory=list)
    nested_enums: list[Enum] = field(default_factory=list)
    fields: list[Field] = field(default_factory=list)
    constants: list[Field] = field(default_factory=list)
    methods: list[Method] = field(default_factory=list)
    constructors: list[Method] = field(default_factory=list)
    indexers: list[Indexer] = field(default_factory=list)
    marks: list[tuple[str, str]] = field(default_factory=list)
    # Real paths of the files that define the class, its bases and what it holds by value (see parse.whole_parts).
    made_of: set[str] = field(default_factory=set)


@dataclass
class Folder:
    name: str
    headers: list[str]  # include spellings, rooted at the include root
    root: str = ""  # the include root, a real path
    classes: list[Class] = field(default_factory=list)
    enums: list[Enum] = field(default_factory=list)
    # Methods whose definitions must begin with their HOOK: (class C++ name, method name) -> param counts needing it.
    hooked_definitions: dict[tuple[str, str], set[int]] = field(default_factory=dict)
    included_files: set[str] = field(default_factory=set)
    # Real path of each file of the parse -> the real paths it includes, directly.
    includes: dict[str, set[str]] = field(default_factory=dict)
    # Real path of each header -> the real paths of the definitions of the classes it declares without defining.
    forward_declared: dict[str, set[str]] = field(default_factory=dict)
    # Qualified name of each class the folder only declares -> the include spelling of its defining header.
    declared_elsewhere: dict[str, str] = field(default_factory=dict)
