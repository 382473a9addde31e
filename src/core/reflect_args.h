#pragma once
// How a C++ value becomes an `Arg` and back: the one mapping that generated invokers, hook slots and host calls
// share, so that a value looks the same whichever way it travels (see core/reflect_types.h for the kinds).
//
// Booleans, integers, enumerations and floats travel by value; texts as views; objects, and the Object storage of
// containers and callbacks, as `Object*`; everything else as the address of the C++ value.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/bytes.h"
#include "core/ref.h"
#include "core/reflect_types.h"

namespace Orrin {

class ClassInfo;

namespace Detail {

/// A handle over Object storage (containers, callbacks): `AsObject()` and `T::FromObject(ref)`.
template <class T>
concept StorageHandle = requires(const T& handle, const Ref<Object>& object) {
  { handle.AsObject() } -> std::convertible_to<Ref<Object>>;
  { T::FromObject(object) } -> std::same_as<T>;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsWeak : std::false_type {};
template <class T>
struct IsWeak<Weak<T>> : std::true_type {
  using Element = T;
};

/// The object inside a T (a class or an interface), or null.
template <class T>
Object* ObjectPointer(T* pointer) {
  return pointer ? const_cast<Object*>(ObjectOf(pointer)) : nullptr;
}

/// `object` as a T*; the caller has checked that it is one (the bridge by class, the hook by construction).
template <class T>
T* Downcast(Object* object) {
  if (!object) return nullptr;
  if constexpr (std::is_base_of_v<Object, T>) {
    return static_cast<T*>(object);
  } else {
    return dynamic_cast<T*>(object);
  }
}

}  // namespace Detail

/// The Arg form of a C++ value; `value` must outlive the Arg.
template <class T>
Arg ToArg(const T& value) {
  using Detail::IsRef, Detail::IsWeak;
  if constexpr (std::is_same_v<T, bool>) {
    return Arg::Boolean(value);
  } else if constexpr (std::is_integral_v<T>) {
    return Arg::Integer(static_cast<int64_t>(value));
  } else if constexpr (std::is_enum_v<T>) {
    return Arg::Integer(static_cast<int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Arg::Number(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    return Arg::Text(TextView{value.data() ? value.data() : "", value.size()});
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    return Arg::Text(TextView{value, value ? std::char_traits<char>::length(value) : 0});
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return value ? ToArg(*value) : Arg::Text(TextView{nullptr, 0});
  } else if constexpr (std::is_same_v<T, Bytes>) {
    if (value.IsNull()) return Arg::Text(TextView{nullptr, 0});
    return Arg::Text(TextView{value.Size() ? reinterpret_cast<const char*>(value.Data()) : "", value.Size()});
  } else if constexpr (IsRef<T>::value) {
    return Arg::ObjectRef(Detail::ObjectPointer(value.Get()));
  } else if constexpr (IsWeak<T>::value) {
    // A view: whoever owns the object keeps it alive for the call.
    return Arg::ObjectRef(Detail::ObjectPointer(value.Lock().Get()));
  } else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>> &&
                       !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, ClassInfo>) {
    return Arg::ObjectRef(Detail::ObjectPointer(value));
  } else if constexpr (std::is_same_v<T, const ClassInfo*>) {
    return Arg::Pointer(static_cast<const void*>(value));
  } else if constexpr (Detail::StorageHandle<T>) {
    return Arg::ObjectRef(value.AsObject().Get());
  } else {
    return Arg::Pointer(static_cast<const void*>(&value));
  }
}

/// The C++ value of an Arg; for kinds that travel by address it copies (`FromArgMoving` moves).
template <class T>
T FromArg(Arg arg) {
  using Detail::IsRef, Detail::IsWeak;
  if constexpr (std::is_same_v<T, bool>) {
    return arg.boolean;
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return static_cast<T>(arg.integer);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(arg.number);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    return T(arg.text.View());
  } else if constexpr (std::is_same_v<T, const char*>) {
    return arg.text.data ? arg.text.data : "";  // texts from scripts are terminated
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return arg.text.Absent() ? std::nullopt : std::optional<std::string>(std::string(arg.text.View()));
  } else if constexpr (std::is_same_v<T, Bytes>) {
    return arg.text.Absent() ? Bytes(nullptr) : Bytes::FromString(arg.text.View());
  } else if constexpr (IsRef<T>::value) {
    return T(Detail::Downcast<typename IsRef<T>::Element>(arg.object));
  } else if constexpr (IsWeak<T>::value) {
    return T(Detail::Downcast<typename IsWeak<T>::Element>(arg.object));
  } else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>> &&
                       !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, ClassInfo>) {
    return Detail::Downcast<std::remove_pointer_t<T>>(arg.object);
  } else if constexpr (std::is_same_v<T, const ClassInfo*>) {
    return static_cast<const ClassInfo*>(arg.value);
  } else if constexpr (Detail::StorageHandle<T>) {
    return T::FromObject(Ref<Object>(arg.object));
  } else {
    return *static_cast<const T*>(arg.value);
  }
}

/// As FromArg, but a value that travels by address is moved from.
template <class T>
T FromArgMoving(Arg arg) {
  if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, std::string_view> &&
                !std::is_same_v<T, std::optional<std::string>> && !std::is_same_v<T, Bytes> &&
                !Detail::IsRef<T>::value && !Detail::IsWeak<T>::value && !Detail::StorageHandle<T>) {
    return std::move(*static_cast<T*>(arg.value));
  } else {
    return FromArg<T>(arg);
  }
}

}  // namespace Orrin
