#pragma once
// The vocabulary that reflected code, the script bridge and host callers share: how a value of any bindable type
// travels (`Arg`), what its type is (`TypeInfo`), and how one call travels (`CallFrame`).
//
// Nothing here knows Lua. The bridge implements a call over the Lua stack, host code over `Any` values, and a
// hook slot over C++ arguments; all three meet the same generated invokers.
//
// Calling convention. An invoker reads its arguments from `CallFrame::args`, one `Arg` per C++ parameter in the form
// that the parameter's `TypeKind` fixes, already checked and converted by the caller (range of integers included).
// Out parameters have no argument; a count below the parameter count leaves the rest to their defaults. Results
// travel back through `CallFrame::Push`: first the return value (when not void), then every out and in-out
// parameter in order. The same frame, read the other way, carries a hooked call to its script function.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <typeinfo>

#include "core/ref.h"

namespace Orrin {

class Object;
class Any;
class ClassInfo;
class EnumInfo;
struct TypeInfo;

/// How a value travels, and which member of `Arg` holds it.
enum class TypeKind : uint8_t {
  Void,
  Bool,  // Arg::boolean
  Int8,  // Arg::integer, for all integers and enumerations
  Int16,
  Int32,
  Int64,
  UInt8,
  UInt16,
  UInt32,
  UInt64,   // carried in Arg::integer as its bit pattern
  Float32,  // Arg::number
  Float64,
  Enum,    // Arg::integer; TypeInfo::enumeration names it, TypeInfo::size is the underlying width
  Text,    // Arg::text; std::string, std::string_view, const char*, std::optional<std::string>
  Bytes,   // Arg::text; the shared byte buffer, a Lua string to scripts
  Object,  // Arg::object, null for none; Ref<T>, Weak<T>, T*; TypeInfo::Class() names the class or interface
  Value,   // Arg::value; a reflected value type (vectors, colours, records), copied to scripts; TypeInfo::life
  Class,   // Arg::value holds a const ClassInfo*; a class passed as an argument ("a type argument")
  // Containers are handles over an Object storage (core/container.h): they travel as Arg::object, the storage
  // (a ListBase, MapBase or SetBase), null for a null handle. `TypeInfo::make` builds an empty one, to fill from a
  // script's table through the storage's Any interface. TypeInfo::element (and ::key for maps) say what they hold.
  List,
  Array,
  Set,
  Map,
  Callback,  // Arg::object, the CallbackTarget (core/callback.h), null for none; TypeInfo::signature
  Event,     // Arg::value, the field's EventBase* (core/event.h); TypeInfo::signature
  Optional,  // Arg::value, the std::optional itself; TypeInfo::element, TypeInfo::life
  Routine,   // Arg::value; the engine's routine handle; TypeInfo::life
  Any,       // Arg::value; the core any-value; TypeInfo::life
};

/// A text or a byte string that the receiver reads during the call and copies if it keeps it. A null `data` is an
/// absent text (std::nullopt, or nil from a script); an empty one has a non-null `data`.
struct TextView {
  const char* data;
  size_t size;

  constexpr std::string_view View() const { return {data ? data : "", size}; }
  constexpr bool Absent() const { return data == nullptr; }
};

/// One value on its way into or out of a call. Which member is live follows from the value's TypeKind.
///
/// Ownership: an `Arg` never owns. `object` and `value` point at something that outlives the call (or the `Push`
/// that carries it). A caller builds the values of a call for it, so an invoker, and whoever receives a `Push` or
/// a container's item, may move from a value that travels by address; a hook target only reads the arguments of a
/// hooked call, which are the C++ caller's own.
union Arg {
  int64_t integer;
  double number;
  bool boolean;
  TextView text;
  Object* object;
  void* value;

  static constexpr Arg Integer(int64_t v) {
    Arg a{};
    a.integer = v;
    return a;
  }
  static constexpr Arg Number(double v) {
    Arg a{};
    a.number = v;
    return a;
  }
  static constexpr Arg Boolean(bool v) {
    Arg a{};
    a.boolean = v;
    return a;
  }
  static constexpr Arg Text(TextView v) {
    Arg a{};
    a.text = v;
    return a;
  }
  static constexpr Arg Text(std::string_view v) { return Text(TextView{v.data() ? v.data() : "", v.size()}); }
  static constexpr Arg ObjectRef(Object* v) {
    Arg a{};
    a.object = v;
    return a;
  }
  static constexpr Arg Pointer(void* v) {
    Arg a{};
    a.value = v;
    return a;
  }
  static constexpr Arg Pointer(const void* v) { return Pointer(const_cast<void*>(v)); }
};

/// The life of a value of one C++ type, for callers that build, keep or drop values they do not know statically
/// (the bridge converting a table to a list, a hook returning a record).
struct LifeOps {
  void (*construct)(void* at);               // default construction; null when the type has none
  void (*copy)(void* at, const void* from);  // copy construction
  void (*move)(void* at, void* from);        // move construction
  void (*destroy)(void* at);
};

/// A parameter of a method, constructor, callback or indexer.
struct ParamInfo {
  enum Flags : uint8_t {
    kNone = 0,
    kHasDefault = 1 << 0,  // may be left out; the invoker fills in the C++ default
    kOut = 1 << 1,         // left out of the call, pushed after the result
    kInOut = 1 << 2,       // passed and pushed after the result
    kVariadic = 1 << 3,    // the last parameter, a List: takes every further argument
  };
  const char* name;
  const TypeInfo* type;
  uint8_t flags;

  constexpr bool HasDefault() const { return flags & kHasDefault; }
  constexpr bool IsOut() const { return flags & kOut; }
  constexpr bool IsInOut() const { return flags & kInOut; }
  constexpr bool IsVariadic() const { return flags & kVariadic; }
  /// True when a caller passes a value for it (everything but out parameters).
  constexpr bool IsPassed() const { return !(flags & kOut); }
  /// True when its value comes back after the result.
  constexpr bool IsReturned() const { return flags & (kOut | kInOut); }
};

/// What a callable takes and gives.
struct Signature {
  const TypeInfo* result;  // TypeKind::Void for none
  std::span<const ParamInfo> params;
  uint16_t required;  // arguments a caller must pass: parameters without defaults, neither out nor variadic
};

/// A bindable C++ type. One constant per distinct type, emitted by the generator; compare by pointer only within
/// one header's tables, across headers by `name`.
struct TypeInfo {
  TypeKind kind = TypeKind::Void;
  uint8_t size = 0;            // integers, floats and enumerations: width in bytes
  bool nullable = false;       // texts and objects: null/absent is a valid value
  const char* name = nullptr;  // as messages show it: "int32", "text", "Orrin.Battle.BattlePlayer", "List<int32>"
  const std::type_info* cpp = nullptr;  // the C++ type, without references and cv (the handle type for containers)
  const LifeOps* life = nullptr;        // kinds that travel as Arg::value; null otherwise
  Ref<Object> (*make)() = nullptr;      // containers: a new, empty one
  const TypeInfo* element = nullptr;    // List/Array/Set/Optional element, Map value
  const TypeInfo* key = nullptr;        // Map key
  /// Object/Value/Class: the class, resolved by name when the registry starts (it may live in another folder).
  const ClassInfo* const* classInfo = nullptr;
  const EnumInfo* const* enumeration = nullptr;  // Enum: resolved like classInfo
  const Signature* signature = nullptr;          // Callback/Event: what a handler takes and gives
  /// Value and Any kinds: the value inside an any-value (null when it holds no such value), and an any-value of
  /// one; null for types that have no any-value form.
  const void* (*fromAny)(const Any& value) = nullptr;
  Any (*toAny)(Arg value) = nullptr;

  const ClassInfo* Class() const { return classInfo ? *classInfo : nullptr; }
  const EnumInfo* Enumeration() const { return enumeration ? *enumeration : nullptr; }

  constexpr bool IsInteger() const { return kind >= TypeKind::Int8 && kind <= TypeKind::UInt64; }
  constexpr bool IsUnsigned() const { return kind >= TypeKind::UInt8 && kind <= TypeKind::UInt64; }
  constexpr bool IsFloat() const { return kind == TypeKind::Float32 || kind == TypeKind::Float64; }
};

/// One call, in either direction (see the top of this file).
///
/// Caller into an invoker: fills `self`, `args` and `count`, and receives results through `push`. Hook slot into
/// its target: the same, with `signature` set; the target pushes the script's results back, index 0 the return
/// value, 1.. the out values in order, each as an Arg of the pushed type.
struct CallFrame {
  using PushFunction = void (*)(CallFrame& frame, uint32_t index, const TypeInfo& type, Arg value);

  const Signature* signature = nullptr;  // of the overload being called
  Arg self{};                            // the object, or a value type's address; unset for statics
  const Arg* args = nullptr;             // one per C++ parameter, out parameters unset
  uint32_t count = 0;                    // parameters given; the rest take their defaults
  PushFunction push = nullptr;
  void* context = nullptr;  // the caller's own: a lua_State*, a result list, a hooked call's storage
  uint32_t pushed = 0;      // results pushed so far

  /// Hands back one result; the receiver may move from `value`.
  void Push(const TypeInfo& type, Arg value) { push(*this, pushed++, type, value); }
};

/// The function behind every reflected callable. Throws Error subclasses for failures of the call itself.
using Invoker = void (*)(CallFrame& frame);

}  // namespace Orrin
