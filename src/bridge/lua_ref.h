#pragma once
// LuaRef: a host-held reference to a Lua value, and the conversions between host values and Lua values.
//
// A reference keeps its value alive in its machine's registry. Copies share one registry slot, which is freed when the
// last copy goes: at once on a thread that holds the script lock, otherwise (a worker thread, a destructor run
// outside any script call) at the machine's next `Tick`. So references may be dropped anywhere, even by the function
// they refer to while it runs.
//
//   LuaRef update = machine.Global("Update");
//   if (update) update.Call(0.016);
//   int64_t total = machine.Global("Sum").Call<int64_t>(1, 2);
//   std::string name = machine.Global("config").Get("name").As<std::string>();

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bridge/lua_stack.h"
#include "bridge/machine_state.h"
#include "core/any.h"
#include "core/bytes.h"
#include "core/errors.h"
#include "core/ref.h"

namespace Orrin::Bridge {

class LuaRef;
/// All the values a call returned.
using LuaResults = std::vector<LuaRef>;

/// Conversion of a host type to and from a value on a Lua stack. `Read` throws `ArgumentError` naming what it
/// expected when the value does not fit.
template <class T, class Enable = void>
struct Convert;

namespace Detail {

[[noreturn]] void ThrowMismatch(LuaStack& stack, int index, std::string_view expected);

/// Pushes the one Lua value of a host object (nil for null).
void PushHostObject(LuaStack& stack, Object* object);
/// The host object at `index`, null for nil; `ArgumentError` for any other value.
Object* ToHostObject(LuaStack& stack, int index);
/// Any-values as scripts see them (bridge/lua_machine.h).
void PushAnyValue(LuaStack& stack, const Any& value);
Any ToAnyValue(LuaStack& stack, int index);

/// One registry slot, shared by the copies of a reference.
struct RefSlot {
  RefSlot(std::shared_ptr<MachineState> machine, int reference, const void* identity, LuaType type)
      : machine(std::move(machine)), reference(reference), identity(identity), type(type) {}
  ~RefSlot() { machine->Release(reference); }
  RefSlot(const RefSlot&) = delete;
  RefSlot& operator=(const RefSlot&) = delete;

  std::shared_ptr<MachineState> machine;
  int reference;
  const void* identity;  // the address of a table, function, userdata or thread; null for plain values
  LuaType type;
};

/// A call or access from the host into Lua: takes the script lock, picks the Lua thread to run on (the one running a
/// host call on this OS thread, else the main thread on the machine's own thread, else a new thread of its own), and
/// puts the stack back as it was when it ends.
class Entry {
 public:
  explicit Entry(const std::shared_ptr<MachineState>& machine);
  ~Entry();
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  LuaStack& Stack() { return stack_; }
  /// Pushes the referenced value.
  void Push(const LuaRef& value);
  /// Calls the function below the `argumentCount` values on the top, in protected mode, and leaves `resultCount`
  /// results (all of them when negative). Returns the index of the first result. A script error throws
  /// `ScriptError` with the traceback.
  int Call(int argumentCount, int resultCount);

 private:
  ScriptLockGuard lock_;
  std::shared_ptr<MachineState> machine_;
  lua_State* state_ = nullptr;
  int ownThread_ = -1;  // registry slot anchoring a Lua thread made for this entry
  int base_ = 0;
  LuaStack stack_{nullptr};
};

template <class R>
constexpr int ResultCount() {
  if constexpr (std::is_void_v<R>)
    return 0;
  else if constexpr (std::is_same_v<R, LuaResults>)
    return -1;
  else if constexpr (requires { std::tuple_size<R>::value; })
    return static_cast<int>(std::tuple_size_v<R>);
  else
    return 1;
}

template <class Tuple, size_t... I>
Tuple ReadTuple(LuaStack& stack, int first, std::index_sequence<I...>) {
  return Tuple{Convert<std::tuple_element_t<I, Tuple>>::Read(stack, first + static_cast<int>(I))...};
}

template <class R>
R ReadResults(LuaStack& stack, int first) {
  if constexpr (requires { std::tuple_size<R>::value; }) {
    return ReadTuple<R>(stack, first, std::make_index_sequence<std::tuple_size_v<R>>());
  } else {
    return Convert<R>::Read(stack, first);
  }
}

}  // namespace Detail

class LuaRef {
 public:
  /// Nil.
  LuaRef() = default;

  /// A reference to the value at `index` of the stack; nil gives an empty reference.
  static LuaRef FromStack(LuaStack& stack, int index);
  /// Pushes the value (nil for an empty reference). The stack must belong to the same machine.
  void Push(LuaStack& stack) const;

  bool IsNil() const { return !slot_; }
  explicit operator bool() const { return slot_ != nullptr; }
  LuaType Type() const { return slot_ ? slot_->type : LuaType::Nil; }
  bool IsFunction() const { return Type() == LuaType::Function; }
  bool IsTable() const { return Type() == LuaType::Table; }

  /// The value as a host value; throws `ArgumentError` when it does not fit.
  template <class T>
  T As() const;

  /// `value[key]`, honouring `__index`.
  template <class K>
  LuaRef Get(const K& key) const;
  LuaRef operator[](std::string_view key) const { return Get(key); }
  /// `value[key] = item`, honouring `__newindex`.
  template <class K, class V>
  void Set(const K& key, const V& item) const;
  /// `#value`, honouring `__len`.
  int64_t Length() const;
  /// The value as `tostring` writes it ("nil" for nil).
  std::string ToDisplay() const;

  /// Calls the value with `arguments` and returns its results as `R`: nothing, one value, a `std::tuple` of the
  /// first few, or `LuaResults` for all of them. A script error throws `ScriptError`.
  template <class R = void, class... A>
  R Call(const A&... arguments) const;

  /// Same Lua value: raw equality, so two references to one table or function are equal.
  bool operator==(const LuaRef& other) const;
  /// The address of a table, function, userdata or thread (for hashing callbacks); null for plain values.
  const void* Identity() const { return slot_ ? slot_->identity : nullptr; }

  /// The machine state; for the bridge's own use. Throws `NullReferenceError` for nil.
  const std::shared_ptr<Detail::MachineState>& MachineOf() const;

 private:
  std::shared_ptr<Detail::RefSlot> slot_;
};

// ---- conversions -------------------------------------------------------------------------------------------------

template <>
struct Convert<bool> {
  static void Push(LuaStack& stack, bool value) { stack.PushBoolean(value); }
  static bool Read(LuaStack& stack, int index) {
    if (stack.TypeAt(index) != LuaType::Boolean) Detail::ThrowMismatch(stack, index, "boolean");
    return stack.ToBoolean(index);
  }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(LuaStack& stack, T value) { stack.PushInteger(static_cast<int64_t>(value)); }
  static T Read(LuaStack& stack, int index) {
    std::optional<int64_t> value = stack.ToInteger(index);
    if (!value) Detail::ThrowMismatch(stack, index, "integer");
    // A 64-bit unsigned value travels as its bit pattern, as Lua has no wider integer.
    if constexpr (sizeof(T) < sizeof(int64_t)) {
      if (*value < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          *value > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        Detail::ThrowMismatch(stack, index, "integer in range");
      }
    }
    return static_cast<T>(*value);
  }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(LuaStack& stack, T value) { stack.PushNumber(static_cast<double>(value)); }
  static T Read(LuaStack& stack, int index) {
    std::optional<double> value = stack.ToNumber(index);
    if (!value) Detail::ThrowMismatch(stack, index, "number");
    return static_cast<T>(*value);
  }
};

template <>
struct Convert<std::string> {
  static void Push(LuaStack& stack, const std::string& text) { stack.PushString(text); }
  static std::string Read(LuaStack& stack, int index) {
    std::optional<std::string_view> text = stack.ToString(index);
    if (!text) Detail::ThrowMismatch(stack, index, "string");
    return std::string(*text);
  }
};

template <>
struct Convert<std::string_view> {
  static void Push(LuaStack& stack, std::string_view text) { stack.PushString(text); }
};

template <>
struct Convert<const char*> {
  static void Push(LuaStack& stack, const char* text) {
    if (text)
      stack.PushString(text);
    else
      stack.PushNil();
  }
};

template <>
struct Convert<char*> : Convert<const char*> {};

template <>
struct Convert<std::nullptr_t> {
  static void Push(LuaStack& stack, std::nullptr_t) { stack.PushNil(); }
};

template <class T>
struct Convert<std::optional<T>> {
  static void Push(LuaStack& stack, const std::optional<T>& value) {
    if (value)
      Convert<T>::Push(stack, *value);
    else
      stack.PushNil();
  }
  static std::optional<T> Read(LuaStack& stack, int index) {
    if (stack.TypeAt(index) <= LuaType::Nil) return std::nullopt;
    return Convert<T>::Read(stack, index);
  }
};

/// Host objects: the same Lua value for the same object, whatever type it travels as.
template <class T>
struct Convert<Ref<T>> {
  static void Push(LuaStack& stack, const Ref<T>& object) {
    Detail::PushHostObject(stack, object.Get() ? const_cast<Object*>(Orrin::Detail::ObjectOf(object.Get())) : nullptr);
  }
  static Ref<T> Read(LuaStack& stack, int index) {
    Object* object = Detail::ToHostObject(stack, index);
    if (!object) return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed) Detail::ThrowMismatch(stack, index, "a host object of another class");
    return Ref<T>(typed);
  }
};

/// Byte buffers are Lua strings; the null buffer is nil.
template <>
struct Convert<Bytes> {
  static void Push(LuaStack& stack, const Bytes& bytes) {
    if (bytes.IsNull())
      stack.PushNil();
    else
      stack.PushString({reinterpret_cast<const char*>(bytes.Data()), bytes.Size()});
  }
  static Bytes Read(LuaStack& stack, int index) {
    if (stack.TypeAt(index) <= LuaType::Nil) return nullptr;
    std::optional<std::string_view> text = stack.ToString(index);
    if (!text) Detail::ThrowMismatch(stack, index, "string");
    return Bytes::FromString(*text);
  }
};

template <>
struct Convert<Any> {
  static void Push(LuaStack& stack, const Any& value) { Detail::PushAnyValue(stack, value); }
  static Any Read(LuaStack& stack, int index) { return Detail::ToAnyValue(stack, index); }
};

template <>
struct Convert<LuaRef> {
  static void Push(LuaStack& stack, const LuaRef& value) { value.Push(stack); }
  static LuaRef Read(LuaStack& stack, int index) { return LuaRef::FromStack(stack, index); }
};

// ---- LuaRef templates --------------------------------------------------------------------------------------------

namespace Detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace Detail

template <class T>
T LuaRef::As() const {
  if (!slot_) {
    if constexpr (Detail::IsOptional<T>::value || std::is_same_v<T, LuaRef>)
      return T{};
    else
      throw ArgumentError("expected a value, got nil");
  }
  Detail::Entry entry(MachineOf());
  entry.Push(*this);
  return Convert<T>::Read(entry.Stack(), -1);
}

template <class K>
LuaRef LuaRef::Get(const K& key) const {
  Detail::Entry entry(MachineOf());
  LuaStack& stack = entry.Stack();
  entry.Push(*this);
  Convert<std::decay_t<K>>::Push(stack, key);
  stack.GetTable(-2);
  return FromStack(stack, -1);
}

template <class K, class V>
void LuaRef::Set(const K& key, const V& item) const {
  Detail::Entry entry(MachineOf());
  LuaStack& stack = entry.Stack();
  entry.Push(*this);
  Convert<std::decay_t<K>>::Push(stack, key);
  Convert<std::decay_t<V>>::Push(stack, item);
  stack.SetTable(-3);
}

template <class R, class... A>
R LuaRef::Call(const A&... arguments) const {
  // Everything the call needs is copied into the entry first: the function may release this very reference.
  Detail::Entry entry(MachineOf());
  LuaStack& stack = entry.Stack();
  entry.Push(*this);
  (Convert<std::decay_t<A>>::Push(stack, arguments), ...);
  int first = entry.Call(static_cast<int>(sizeof...(A)), Detail::ResultCount<R>());
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, LuaResults>) {
    LuaResults results;
    for (int index = first; index <= stack.Top(); ++index) results.push_back(FromStack(stack, index));
    return results;
  } else {
    return Detail::ReadResults<R>(stack, first);
  }
}

}  // namespace Orrin::Bridge
