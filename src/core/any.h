#pragma once
// Any: one value of any kind that scripts and templates can hand the host, and the conversions between it and C++
// types.
//
// Kinds: null, bool, 64-bit integer, double, text, Object (which covers containers and callbacks, whose storage is an
// Object), Bytes, and copies of value types: every class declared with ORRIN_VALUE (vectors, colours, records), and
// any other type that its header registers with `kIsValueType`.
// A null reference, null container or null buffer is stored as null. `As<T>()` converts to a C++ type and throws
// `ArgumentError` naming the wanted and the actual kind when it cannot: an integer fits a float, a float with an
// integral value fits an integer, a text fits `Bytes`, null fits any reference, container, callback or optional text.
// 64-bit unsigned integers travel as their bit pattern, as they do in Lua.

#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/ref.h"

namespace Orrin {

enum class AnyKind : uint8_t { Null, Bool, Integer, Float, Text, Object, Bytes, Value };

/// "null", "bool", "integer", "float", "text", "object", "bytes" or "value".
std::string_view KindName(AnyKind kind);

/// A type's name as scripts spell it: "Orrin.Battle.Card".
std::string TypeName(const std::type_info& type);

namespace Detail {
struct ValueClassKind;  // the mark that ORRIN_VALUE leaves (core/reflect.h)
}  // namespace Detail

/// A copyable class declared with ORRIN_VALUE.
template <class T>
concept DeclaredValue = requires {
  typename T::OrrinClassKind;
  typename T::ThisClass;
}
&&std::same_as<typename T::OrrinClassKind, Detail::ValueClassKind>&& std::same_as<typename T::ThisClass, T>&&
    std::copy_constructible<T>;

/// True for the types whose copies any-values carry: every ORRIN_VALUE class. Set it to true next to another
/// copyable type to admit that one too.
template <class T>
inline constexpr bool kIsValueType = DeclaredValue<T>;

/// A host handle over Object storage (a container or a callback): it offers `AsObject()` and `FromObject()`.
template <class T>
concept ObjectHandle = requires(const T& handle, const Ref<Object>& object) {
  { handle.AsObject() } -> std::convertible_to<Ref<Object>>;
  { T::FromObject(object) } -> std::same_as<T>;
};

/// A copy of a value type, with its type's identity: inline when small and trivially copyable, else on the heap.
/// Two boxes are equal when they hold the same type and its `==` says so; a type without `==` is never equal.
class ValueBox {
 public:
  template <class T>
  explicit ValueBox(const T& value) : ops_(&kOps<T>) {
    if constexpr (kInline<T>) {
      new (storage_) T(value);
    } else {
      *reinterpret_cast<T**>(storage_) = new T(value);
    }
  }
  ValueBox(const ValueBox& other) : ops_(other.ops_) { ops_->copy(storage_, other.storage_); }
  ValueBox& operator=(const ValueBox& other);
  ~ValueBox() { ops_->destroy(storage_); }

  const std::type_info& Type() const { return ops_->type; }
  /// The value if it is a `T`, else null.
  template <class T>
  const T* TryGet() const {
    if (ops_ != &kOps<T>) return nullptr;
    if constexpr (kInline<T>) {
      return std::launder(reinterpret_cast<const T*>(storage_));
    } else {
      return *reinterpret_cast<T* const*>(storage_);
    }
  }
  /// The held value's address, for callers that know its type by other means (a reflected class's life).
  const void* Address() const { return ops_->address(storage_); }
  bool operator==(const ValueBox& other) const { return ops_ == other.ops_ && ops_->equal(storage_, other.storage_); }

 private:
  static constexpr size_t kInlineSize = 24;  // a bounding box of two three-float vectors; matrices go to the heap

  struct Ops {
    const std::type_info& type;
    void (*copy)(void* to, const void* from);
    void (*destroy)(void* value);
    bool (*equal)(const void* left, const void* right);
    const void* (*address)(const void* storage);
  };

  // Inline storage holds only trivially copyable values, so that a box is moved by its bytes (a value on the heap
  // is moved by its pointer's): assignment stays simple and safe.
  template <class T>
  static constexpr bool kInline = std::is_trivially_copyable_v<T> && sizeof(T) <= kInlineSize &&
                                  alignof(T) <= alignof(void*);

  template <class T>
  static const T& Read(const void* storage) {
    if constexpr (kInline<T>) {
      return *std::launder(reinterpret_cast<const T*>(storage));
    } else {
      return **reinterpret_cast<T* const*>(storage);
    }
  }

  template <class T>
  static constexpr Ops kOps = {
      typeid(T),
      [](void* to, const void* from) {
        if constexpr (kInline<T>) {
          new (to) T(Read<T>(from));
        } else {
          *reinterpret_cast<T**>(to) = new T(Read<T>(from));
        }
      },
      [](void* value) {
        if constexpr (kInline<T>) {
          std::launder(reinterpret_cast<T*>(value))->~T();
        } else {
          delete *reinterpret_cast<T**>(value);
        }
      },
      [](const void* left, const void* right) {
        if constexpr (std::equality_comparable<T>) {
          return static_cast<bool>(Read<T>(left) == Read<T>(right));
        } else {
          return false;
        }
      },
      [](const void* storage) -> const void* { return &Read<T>(storage); },
  };

  const Ops* ops_;
  alignas(void*) unsigned char storage_[kInlineSize];
};

class Any {
 public:
  Any() noexcept = default;
  Any(std::nullptr_t) noexcept {}
  Any(bool value) : value_(value) {}
  template <std::integral I>
  requires(!std::same_as<I, bool>) Any(I value) : value_(static_cast<int64_t>(value)) {}
  template <class E>
  requires std::is_enum_v<E> Any(E value) : value_(static_cast<int64_t>(value)) {}
  Any(double value) : value_(value) {}
  Any(float value) : value_(static_cast<double>(value)) {}
  Any(std::string text) : value_(std::move(text)) {}
  Any(std::string_view text) : value_(std::string(text)) {}
  /// A null pointer is null.
  Any(const char* text);
  template <class T>
  Any(T*) = delete;  // a raw pointer would otherwise turn into a bool
  template <class T>
  Any(const Ref<T>& object) : value_(Hold(object.Get() ? Detail::ObjectOf(object.Get()) : nullptr)) {}
  Any(const Bytes& bytes) : value_(Hold(bytes)) {}
  template <ObjectHandle H>
  Any(const H& handle) : Any(handle.AsObject()) {}
  template <class T>
  requires kIsValueType<T> Any(const T& value) : value_(ValueBox(value)) {}

  AnyKind Kind() const { return static_cast<AnyKind>(value_.index()); }
  bool IsNull() const { return Kind() == AnyKind::Null; }

  bool AsBool() const;
  /// An integer, or a float with an integral value in range.
  int64_t AsInteger() const;
  /// A float or an integer.
  double AsFloat() const;
  const std::string& AsText() const;
  /// The object, or null for null.
  Ref<Object> AsObject() const;
  /// Bytes, a text's bytes, or the null buffer for null.
  Bytes AsBytes() const;
  template <class T>
  const T& AsValue() const;
  /// The copied value, or null when this holds none.
  const ValueBox* ValueOrNull() const { return std::get_if<ValueBox>(&value_); }
  /// Converts with the rules above; see `AnyConvert`.
  template <class T>
  T As() const;

  /// Same kind and value; integers and floats compare by number, objects by identity, bytes and values by content.
  bool operator==(const Any& other) const;

  /// What this holds, for messages: "integer 5", "text", "Orrin.Battle.Card".
  std::string Describe() const;
  /// Throws the `ArgumentError` for wanting `wanted` (a phrase like "a 32-bit integer") here.
  [[noreturn]] void Mismatch(std::string_view wanted) const;

 private:
  using Value = std::variant<std::monostate, bool, int64_t, double, std::string, Ref<Object>, Bytes, ValueBox>;

  // Nulls are made in the initialiser, not assigned afterwards: simpler, and it spares the compiler a false alarm.
  static Value Hold(const Object* object);
  static Value Hold(const Bytes& bytes);
  static Value Hold(const char* text);

  Value value_;
};

/// Conversion of one C++ type to and from `Any`: `To(value)`, `From(any)` and its `kKind`. `kSupported` is false for
/// types that scripts cannot see.
template <class T>
struct AnyConvert {
  static constexpr bool kSupported = false;
};

template <class T>
concept AnyConvertible = AnyConvert<std::remove_cvref_t<T>>::kSupported;

template <class T>
T Any::As() const {
  static_assert(AnyConvertible<T>, "this type has no any-value form");
  return AnyConvert<T>::From(*this);
}

template <class T>
const T& Any::AsValue() const {
  if (const auto* box = std::get_if<ValueBox>(&value_)) {
    if (const T* value = box->TryGet<T>()) return *value;
  }
  Mismatch(TypeName(typeid(T)));
}

template <>
struct AnyConvert<Any> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Null;  // any kind
  static Any To(const Any& value) { return value; }
  static Any From(const Any& value) { return value; }
};

template <>
struct AnyConvert<bool> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Bool;
  static Any To(bool value) { return value; }
  static bool From(const Any& value) { return value.AsBool(); }
};

namespace Detail {
std::string IntegerWanted(bool isSigned, size_t bytes);
}

template <std::integral I>
requires(!std::same_as<I, bool>) struct AnyConvert<I> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Integer;
  static Any To(I value) { return value; }
  static I From(const Any& value) {
    int64_t number = value.AsInteger();
    if constexpr (std::same_as<I, uint64_t> || std::same_as<I, int64_t>) {
      return static_cast<I>(number);
    } else {
      if (number < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
          number > static_cast<int64_t>(std::numeric_limits<I>::max())) {
        value.Mismatch(Detail::IntegerWanted(std::is_signed_v<I>, sizeof(I)));
      }
      return static_cast<I>(number);
    }
  }
};

template <class E>
requires std::is_enum_v<E>
struct AnyConvert<E> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Integer;
  static Any To(E value) { return value; }
  static E From(const Any& value) { return static_cast<E>(AnyConvert<std::underlying_type_t<E>>::From(value)); }
};

template <std::floating_point F>
struct AnyConvert<F> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Float;
  static Any To(F value) { return static_cast<double>(value); }
  static F From(const Any& value) {
    double number = value.AsFloat();
    if constexpr (sizeof(F) < sizeof(double)) {
      // Out of range is infinity, said outright: a plain cast would be undefined.
      constexpr double kMax = std::numeric_limits<F>::max();
      if (number > kMax) return std::numeric_limits<F>::infinity();
      if (number < -kMax) return -std::numeric_limits<F>::infinity();
    }
    return static_cast<F>(number);
  }
};

template <>
struct AnyConvert<std::string> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Text;
  static Any To(const std::string& value) { return value; }
  static std::string From(const Any& value) { return value.AsText(); }
};

template <>
struct AnyConvert<std::optional<std::string>> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Text;
  static Any To(const std::optional<std::string>& value) { return value ? Any(*value) : Any(); }
  static std::optional<std::string> From(const Any& value) {
    if (value.IsNull()) return std::nullopt;
    return value.AsText();
  }
};

template <>
struct AnyConvert<Bytes> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Bytes;
  static Any To(const Bytes& value) { return value; }
  static Bytes From(const Any& value) { return value.AsBytes(); }
};

template <class T>
struct AnyConvert<Ref<T>> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Object;
  static Any To(const Ref<T>& value) { return value; }
  static Ref<T> From(const Any& value) {
    // A value that is no object at all is told the class it should have been, as a wrong object is.
    if constexpr (!std::is_same_v<T, Object>) {
      if (!value.IsNull() && value.Kind() != AnyKind::Object) value.Mismatch(TypeName(typeid(T)));
    }
    Ref<Object> object = value.AsObject();
    if (!object.Get()) return nullptr;
    Ref<T> result = Cast<T>(object);
    if (!result.Get()) value.Mismatch(TypeName(typeid(T)));
    return result;
  }
};

template <ObjectHandle H>
struct AnyConvert<H> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Object;
  static Any To(const H& value) { return value; }
  static H From(const Any& value) {
    try {
      return H::FromObject(value.AsObject());
    } catch (const ArgumentError&) {
      value.Mismatch(TypeName(typeid(H)));
    }
  }
};

template <class T>
requires kIsValueType<T>
struct AnyConvert<T> {
  static constexpr bool kSupported = true;
  static constexpr AnyKind kKind = AnyKind::Value;
  static Any To(const T& value) { return value; }
  static T From(const Any& value) { return value.AsValue<T>(); }
};

/// What a container holds or a slot takes: the any-value kind and the exact C++ type behind it (the integer or float
/// width, the value type, or for references the class referred to).
struct ElementType {
  AnyKind kind;
  std::type_index type;
};

namespace Detail {
template <class T>
struct RefTarget {};
template <class T>
struct RefTarget<Ref<T>> {
  using type = T;
};
}  // namespace Detail

template <class T>
ElementType ElementTypeOf() {
  if constexpr (requires { typename Detail::RefTarget<T>::type; }) {
    return {AnyKind::Object, typeid(typename Detail::RefTarget<T>::type)};
  } else if constexpr (AnyConvertible<T>) {
    return {AnyConvert<T>::kKind, typeid(T)};
  } else {
    return {AnyKind::Null, typeid(T)};
  }
}

/// `value` as an any-value, or an `ArgumentError` for a type that scripts cannot see.
template <class T>
Any ToAny(const T& value) {
  if constexpr (AnyConvertible<T>) {
    return AnyConvert<std::remove_cvref_t<T>>::To(value);
  } else {
    throw ArgumentError(TypeName(typeid(T)) + " has no any-value form");
  }
}

/// `value` as a `T`, or an `ArgumentError` when it does not fit or `T` has no any-value form.
template <class T>
T FromAny(const Any& value) {
  if constexpr (AnyConvertible<T>) {
    return AnyConvert<std::remove_cvref_t<T>>::From(value);
  } else {
    throw ArgumentError(TypeName(typeid(T)) + " has no any-value form");
  }
}

}  // namespace Orrin
