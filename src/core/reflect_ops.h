#pragma once
// The helpers that generated tables are written in: how an invoker finds its object, reads a parameter of any
// declared type from an Arg, and hands back a result; and the life of values that travel by address.
//
// Only tools/reflect's output includes this; hand-written code uses core/registry.h and core/hook.h.

#include <new>
#include <type_traits>
#include <utility>

#include "core/any.h"
#include "core/callback.h"
#include "core/errors.h"
#include "core/event.h"
#include "core/hook.h"
#include "core/reflect.h"
#include "core/reflect_args.h"
#include "core/registry.h"

namespace Orrin::Detail {

[[noreturn]] void ThrowNullSelf(const char* className);
[[noreturn]] void ThrowNullArgument(const char* parameter);

template <class T>
inline constexpr bool kIsObjectLike = std::is_base_of_v<Object, T> || std::is_polymorphic_v<T>;

/// The object (or value) an instance member runs on. A null or destroyed object is the caller's error.
template <class T>
T& SelfAs(Arg self, const char* className) {
  if constexpr (kIsObjectLike<T>) {
    if (!self.object || self.object->IsDestroyed()) ThrowNullSelf(className);
    return *Downcast<T>(self.object);
  } else {
    if (!self.value) ThrowNullSelf(className);
    return *static_cast<T*>(self.value);
  }
}

/// A parameter of declared type P: objects by reference must not be null; values that travel by address are read
/// in place when P is a const reference, and moved from otherwise (the caller made them for this call).
template <class P>
decltype(auto) ArgAs(Arg arg, const char* parameter) {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_reference_v<P> && std::is_class_v<T> && kIsObjectLike<T>) {
    T* object = Downcast<T>(arg.object);
    if (!object) ThrowNullArgument(parameter);
    return static_cast<P>(*object);
  } else if constexpr (std::is_lvalue_reference_v<P> && std::is_const_v<std::remove_reference_t<P>> &&
                       std::is_class_v<T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, std::string_view> &&
                       !std::is_same_v<T, std::optional<std::string>> && !std::is_same_v<T, Bytes> &&
                       !IsRef<T>::value && !IsWeak<T>::value && !StorageHandle<T>) {
    return static_cast<const T&>(*static_cast<const T*>(arg.value));
  } else if constexpr (std::is_rvalue_reference_v<P> || !std::is_reference_v<P>) {
    return FromArgMoving<T>(arg);
  } else {
    return FromArg<T>(arg);
  }
}

/// The Arg of a result or an out value: an object returned by reference travels as the object.
template <class T>
Arg ResultArg(const T& value) {
  if constexpr (std::is_class_v<T> && kIsObjectLike<T> && !std::is_base_of_v<EventBase, T>) {
    return Arg::ObjectRef(ObjectPointer(const_cast<T*>(&value)));
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    return Arg::Pointer(static_cast<const EventBase*>(&value));
  } else {
    return ToArg(value);
  }
}

/// Stores a written field value of type T: events take the written handler list, everything else is assigned.
template <class T>
void Store(T& field, Arg value) {
  if constexpr (std::is_base_of_v<EventBase, T>) {
    field = *static_cast<const T*>(static_cast<const EventBase*>(value.value));
  } else {
    field = FromArgMoving<T>(value);
  }
}

/// The life of a T that travels by address.
template <class T>
struct Life {
  static void Construct(void* at) { new (at) T(); }
  static void Copy(void* at, const void* from) { new (at) T(*static_cast<const T*>(from)); }
  static void Move(void* at, void* from) { new (at) T(std::move(*static_cast<T*>(from))); }
  static void Destroy(void* at) { static_cast<T*>(at)->~T(); }
  static constexpr void (*ConstructOrNull())(void*) {
    if constexpr (std::is_default_constructible_v<T>) {
      return &Construct;
    } else {
      return nullptr;
    }
  }
  static constexpr void (*CopyOrNull())(void*, const void*) {
    if constexpr (std::is_copy_constructible_v<T>) {
      return &Copy;
    } else {
      return nullptr;
    }
  }
  static constexpr LifeOps kOps{ConstructOrNull(), CopyOrNull(), &Move, &Destroy};
};

/// The any-value form of a value type (one that core/any.h's kIsValueType admits) or of an any-value itself.
template <class T>
struct AnyForm {
  static const void* From(const Any& value) {
    if constexpr (std::is_same_v<T, Any>) {
      return &value;
    } else {
      return value.Kind() == AnyKind::Value ? &value.AsValue<T>() : nullptr;
    }
  }
  static Any To(Arg value) { return Any(*static_cast<const T*>(value.value)); }
  static constexpr bool kExists = std::is_same_v<T, Any> || kIsValueType<T>;
  static constexpr const void* (*FromOrNull())(const Any&) {
    if constexpr (kExists) {
      return &From;
    } else {
      return nullptr;
    }
  }
  static constexpr Any (*ToOrNull())(Arg) {
    if constexpr (kExists) {
      return &To;
    } else {
      return nullptr;
    }
  }
};

/// A new, empty container's storage.
template <class Handle>
Ref<Object> MakeStorage() {
  return Handle().AsObject();
}

}  // namespace Orrin::Detail
