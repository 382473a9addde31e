#pragma once
// The registry: every reflected class, enumeration and generic instance, as constant tables that tools/reflect
// emits per source folder (see core/reflect.h for how a class is declared). The script bridge and the template
// loader interpret these tables; host code calls methods and reads fields by name through them.
//
// Tables are constant data, made before main(); `Registry` indexes them on first use, after which every lookup is
// safe from any thread. Names are the scripts' names: a class's full name joins its namespaces with '.'
// ("Orrin.Battle.BattlePlayer", "Engine.SceneObject"; a nested class "Orrin.Battle.BattlePlayer.Step").

#include <cstdint>
#include <span>
#include <string_view>
#include <typeinfo>

#include "core/reflect_types.h"

namespace Orrin {

class HookSlot;
class ClassInfo;

/// How far scripts reach into a class.
enum class Reach : uint8_t {
  None,    // not at all: host code sees the tables, scripts do not see the class
  Public,  // its public members
  All,     // every member, private ones too
};

/// A host-readable mark written with `MARK(key, value)` before a class or member.
struct MarkInfo {
  const char* key;
  const char* value;
};

/// What every member has.
struct MemberFlags {
  enum : uint16_t {
    kNone = 0,
    kStatic = 1 << 0,
    kScript = 1 << 1,     // scripts reach it (reach, access and HOST_ONLY decided at build time)
    kStored = 1 << 2,     // fields: templates store it and copies copy it
    kReadOnly = 1 << 3,   // fields and properties: no setter
    kConst = 1 << 4,      // methods: callable on a const object
    kExtension = 1 << 5,  // methods: a static whose first parameter is the object it extends
    kRoutine = 1 << 6,    // methods: returns a routine and hooks with HOOK_ROUTINE
    kConstructor = 1 << 7,
  };
};

/// A field, or a constant (a static that is read-only and not stored).
///
/// `read` gives a view of the field (a text view, the object, or the address of a value type or an any-value, valid
/// while the field is unchanged); `write` converts and stores (the receiver of a value may move from it). For a
/// static, `self` is ignored. `self` is the object (Arg::object) or, in a value type, the value's address.
struct FieldInfo {
  const char* name = nullptr;
  const TypeInfo* type = nullptr;
  uint16_t flags = 0;
  Arg (*read)(Arg self) = nullptr;
  void (*write)(Arg self, Arg value) = nullptr;  // null when read-only
  /// The field's address; for the template loader and deep copy, which handle every kind themselves. Null for
  /// statics.
  void* (*address)(Arg self) = nullptr;
  std::span<const MarkInfo> marks = {};

  constexpr bool IsStatic() const { return flags & MemberFlags::kStatic; }
  constexpr bool IsStored() const { return flags & MemberFlags::kStored; }
  constexpr bool IsScript() const { return flags & MemberFlags::kScript; }
  constexpr bool IsReadOnly() const { return flags & MemberFlags::kReadOnly; }
};

/// A callable: a method overload, a constructor, an extension method, a property's getter or setter.
struct MethodInfo {
  const char* name = nullptr;  // the scripts' name; "new" for constructors
  Signature signature = {};
  uint16_t flags = 0;
  /// Constructors push the new object (a Ref for object classes, the value for value types).
  Invoker invoke = nullptr;
  HookSlot* slot = nullptr;  // null when the class has no hook slots or the method says NO_HOOK
  std::span<const MarkInfo> marks = {};

  constexpr bool IsStatic() const { return flags & MemberFlags::kStatic; }
  constexpr bool IsScript() const { return flags & MemberFlags::kScript; }
  constexpr bool IsConstructor() const { return flags & MemberFlags::kConstructor; }
  constexpr bool IsExtension() const { return flags & MemberFlags::kExtension; }
};

/// A property: a getter and a setter marked PROPERTY. The getter takes no arguments; the setter takes the value.
struct PropertyInfo {
  const char* name = nullptr;
  const TypeInfo* type = nullptr;
  uint16_t flags = 0;
  const MethodInfo* getter = nullptr;  // null for a write-only property
  const MethodInfo* setter = nullptr;  // null for a read-only one

  constexpr bool IsStatic() const { return flags & MemberFlags::kStatic; }
  constexpr bool IsScript() const { return flags & MemberFlags::kScript; }
};

/// An indexer (`operator[]`): `get` takes the key, `set` the key and the value.
struct IndexerInfo {
  const TypeInfo* key = nullptr;
  const TypeInfo* type = nullptr;
  uint16_t flags = 0;
  const MethodInfo* get = nullptr;
  const MethodInfo* set = nullptr;  // null when read-only
};

/// One name of an enumeration.
struct EnumValue {
  const char* name;
  int64_t value;  // unsigned enumerations keep their bit pattern
};

/// An enumeration; scripts see its values as integers under its full name.
class EnumInfo {
 public:
  const char* name = nullptr;
  const char* fullName = nullptr;
  const std::type_info* cpp = nullptr;
  uint8_t size = 0;  // of the underlying type, in bytes
  bool isUnsigned = false;
  std::span<const EnumValue> values = {};  // in declaration order
  std::span<const MarkInfo> marks = {};

  /// The value's name, or null when no enumerator has it.
  const char* NameOf(int64_t value) const;
  const EnumValue* Find(std::string_view valueName) const;
};

/// A class, an interface or a value type.
class ClassInfo {
 public:
  enum Flags : uint16_t {
    kNone = 0,
    kHookable = 1 << 0,   // its methods have hook slots
    kValue = 1 << 1,      // a copied value type (not an Object)
    kAbstract = 1 << 2,   // scripts cannot construct it
    kInterface = 1 << 3,  // implemented by object classes, which list it in `interfaces`
    kInstance = 1 << 4,   // a chosen instance of a generic class
  };

  const char* name = nullptr;       // "BattlePlayer"
  const char* fullName = nullptr;   // "Orrin.Battle.BattlePlayer"
  const char* nameSpace = nullptr;  // "Orrin.Battle"; for a nested class its outer class's full name; "" for none
  const std::type_info* cpp = nullptr;
  uint16_t flags = 0;
  Reach reach = Reach::None;
  /// Resolved when the registry starts, like every cross-table pointer, so that a table may name classes of
  /// folders it does not link.
  const ClassInfo* const* base = nullptr;  // null for a root (Object itself, value types, interfaces)
  std::span<const ClassInfo* const* const> interfaces = {};
  std::span<const ClassInfo* const* const> nestedClasses = {};
  std::span<const EnumInfo* const> nestedEnums = {};
  std::span<const FieldInfo> fields = {};  // declaration order, statics included; base classes' fields not
  std::span<const FieldInfo> constants = {};
  std::span<const PropertyInfo> properties = {};
  std::span<const IndexerInfo> indexers = {};
  std::span<const MethodInfo> methods = {};  // overloads of one name are adjacent, in declaration order
  std::span<const MethodInfo> constructors = {};
  std::span<const MarkInfo> marks = {};
  const LifeOps* life = nullptr;  // value types
  uint16_t size = 0;              // value types: sizeof
  /// Value types: an any-value holding a copy of the value at `value.value`; null for one that cannot be copied.
  Any (*toAny)(Arg value) = nullptr;

  bool Is(Flags flag) const { return flags & flag; }
  bool IsHookable() const { return Is(kHookable); }
  bool IsValueType() const { return Is(kValue); }
  bool IsAbstract() const { return Is(kAbstract); }
  bool IsInterface() const { return Is(kInterface); }

  const ClassInfo* Base() const { return base ? *base : nullptr; }
  /// True when this class is `other`, derives from it or implements it.
  bool IsA(const ClassInfo& other) const;

  // Lookups search this class, then its bases (interfaces too for methods); null or empty when absent. They see
  // host-only members too: check `IsScript()` when serving a script.
  const FieldInfo* FindField(std::string_view fieldName) const;
  const FieldInfo* FindConstant(std::string_view constantName) const;
  const PropertyInfo* FindProperty(std::string_view propertyName) const;
  /// The overloads of a name from the nearest class that declares it.
  std::span<const MethodInfo> FindMethods(std::string_view methodName) const;
  /// Extension methods of this class and its bases, from any folder, by name.
  std::span<const MethodInfo* const> FindExtensions(std::string_view methodName) const;
  const IndexerInfo* FindIndexer() const;
  const char* FindMark(std::string_view key) const;
};

/// The registry of every linked folder's tables.
namespace Registry {

/// A class by full name ("Orrin.Battle.BattlePlayer") or null.
const ClassInfo* FindClass(std::string_view fullName);
/// A class by C++ type (including value types and interfaces), or null when it is not reflected.
const ClassInfo* FindClass(const std::type_info& type);
template <class T>
const ClassInfo* ClassOf() {
  return FindClass(typeid(T));
}
const EnumInfo* FindEnum(std::string_view fullName);
const EnumInfo* FindEnum(const std::type_info& type);

/// Every class and enumeration, in no particular order; for the bridge's namespaces and for tests that walk all.
std::span<const ClassInfo* const> Classes();
std::span<const EnumInfo* const> Enums();

}  // namespace Registry

/// The class of a reflected object, its most derived one.
const ClassInfo& ClassOf(const Object& object);

/// One folder's tables, as the generator emits them. Registered before main() by the generated code.
struct FolderTables {
  const char* folder = nullptr;
  std::span<const ClassInfo* const> classes = {};
  std::span<const EnumInfo* const> enums = {};
  /// The folder's cross-table pointers, resolved by name when the registry starts.
  std::span<const ClassInfo*> classSlots = {};
  std::span<const char* const> classSlotNames = {};
  std::span<const EnumInfo*> enumSlots = {};
  std::span<const char* const> enumSlotNames = {};
};

namespace Detail {
/// Called by the generated code's static initialiser; tables must outlive the program.
void RegisterFolder(const FolderTables& tables);
/// The class of `Object` itself, "Orrin.Object", the root of every object class.
const ClassInfo& RootClass();
}  // namespace Detail

}  // namespace Orrin
