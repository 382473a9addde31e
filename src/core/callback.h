#pragma once
// Callback<R(A...)>: a call to make later, with equality, like a delegate.
//
// A callback is made from a free function, a lambda or other callable, or an object and one of its member
// functions (it then holds a strong `Ref` to the object), and by the Lua bridge from a script function through a
// `CallbackTarget` of its own. Two callbacks are equal when both are empty, when they are copies of one callback,
// when they call the same member function of the same object or the same free function, or when their targets say
// they are the same (the bridge: the same script function). Two lambdas are equal only as copies of one callback.
// Calling an empty callback throws `NullReferenceError`; calling one whose object was destroyed does too.

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/any.h"
#include "core/ref.h"

namespace Orrin {

/// What a callback calls. The bridge derives from it for script functions: `InvokeAny` takes and returns
/// any-values, and `SameAs` and `IdentityHash` give the identity that callback equality uses.
class CallbackTarget : public Object {
 public:
  /// Calls with any-values; returns null when there is no result. Throws `ArgumentError` when the arguments do not
  /// fit.
  virtual Any InvokeAny(std::span<const Any> arguments) = 0;
  /// True when `other` calls the same thing. By default only the target itself does.
  virtual bool SameAs(const CallbackTarget& other) const { return this == &other; }
  /// Equal for targets that are `SameAs` each other.
  virtual size_t IdentityHash() const { return std::hash<const void*>()(this); }
};

namespace Detail {
[[noreturn]] void ThrowArgumentCount(size_t wanted, size_t given);
[[noreturn]] void ThrowEmptyCallback();
}  // namespace Detail

template <class Signature>
class TypedCallbackTarget;

/// A target that C++ can call directly, with its own signature.
template <class R, class... A>
class TypedCallbackTarget<R(A...)> : public CallbackTarget {
 public:
  virtual R Invoke(A... arguments) = 0;

  Any InvokeAny(std::span<const Any> arguments) override {
    if (arguments.size() != sizeof...(A)) Detail::ThrowArgumentCount(sizeof...(A), arguments.size());
    return CallWith(arguments, std::index_sequence_for<A...>());
  }

 private:
  template <size_t... I>
  Any CallWith([[maybe_unused]] std::span<const Any> arguments, std::index_sequence<I...>) {
    // Arguments that C++ passes by reference are converted into temporaries; what the callee writes there is lost.
    std::tuple<std::remove_cvref_t<A>...> values{FromAny<std::remove_cvref_t<A>>(arguments[I])...};
    if constexpr (std::is_void_v<R>) {
      Invoke(std::get<I>(values)...);
      return Any();
    } else {
      return ToAny<std::remove_cvref_t<R>>(Invoke(std::get<I>(values)...));
    }
  }
};

namespace Detail {

template <class Signature, class F>
class FunctionTarget;

template <class R, class... A, class F>
class FunctionTarget<R(A...), F> final : public TypedCallbackTarget<R(A...)> {
 public:
  explicit FunctionTarget(F function) : function_(std::move(function)) {}
  R Invoke(A... arguments) override {
    if constexpr (std::is_void_v<R>) {
      std::invoke(function_, std::forward<A>(arguments)...);
    } else {
      return std::invoke(function_, std::forward<A>(arguments)...);
    }
  }

 private:
  F function_;
};

/// A free function: equal to another target of the same function.
template <class Signature>
class PointerTarget;

template <class R, class... A>
class PointerTarget<R(A...)> final : public TypedCallbackTarget<R(A...)> {
 public:
  explicit PointerTarget(R (*function)(A...)) : function_(function) {}
  R Invoke(A... arguments) override { return function_(std::forward<A>(arguments)...); }
  bool SameAs(const CallbackTarget& other) const override {
    const auto* same = dynamic_cast<const PointerTarget*>(&other);
    return same && same->function_ == function_;
  }
  size_t IdentityHash() const override { return std::hash<R (*)(A...)>()(function_); }

 private:
  R (*function_)(A...);
};

/// A member function of an object that the target keeps alive.
template <class Signature, class T, class Method>
class MemberTarget;

template <class R, class... A, class T, class Method>
class MemberTarget<R(A...), T, Method> final : public TypedCallbackTarget<R(A...)> {
 public:
  MemberTarget(Ref<T> object, Method method) : object_(std::move(object)), method_(method) {}
  R Invoke(A... arguments) override {
    T& object = *object_;  // throws for a destroyed object
    if constexpr (std::is_void_v<R>) {
      std::invoke(method_, object, std::forward<A>(arguments)...);
    } else {
      return std::invoke(method_, object, std::forward<A>(arguments)...);
    }
  }
  bool SameAs(const CallbackTarget& other) const override {
    const auto* same = dynamic_cast<const MemberTarget*>(&other);
    return same && same->object_ == object_ && same->method_ == method_;
  }
  size_t IdentityHash() const override { return std::hash<const void*>()(object_.Address()); }

 private:
  Ref<T> object_;
  Method method_;
};

}  // namespace Detail

template <class Signature>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
  using Typed = TypedCallbackTarget<R(A...)>;

 public:
  using result_type = R;

  /// The empty callback.
  Callback() noexcept = default;
  Callback(std::nullptr_t) noexcept {}
  Callback(const Callback&) = default;
  Callback& operator=(const Callback&) = default;
  /// Leaves `other` empty.
  Callback(Callback&& other) noexcept
      : target_(std::move(other.target_)), typed_(std::exchange(other.typed_, nullptr)) {}
  Callback& operator=(Callback&& other) noexcept {
    target_ = std::move(other.target_);
    typed_ = std::exchange(other.typed_, nullptr);
    return *this;
  }
  /// A free function; equal to other callbacks of the same function.
  Callback(R (*function)(A...)) {
    if (function) Adopt(New<Detail::PointerTarget<R(A...)>>(function));
  }
  /// A lambda or other callable, kept by value; equal only to copies of this callback.
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Callback> && !std::is_convertible_v<F, R (*)(A...)> &&
           !std::is_same_v<std::decay_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, A...>)
      Callback(F function) {
    Adopt(New<Detail::FunctionTarget<R(A...), F>>(std::move(function)));
  }
  /// A capture-less lambda, which converts to a free function but is kept as a lambda.
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Callback> && std::is_convertible_v<F, R (*)(A...)> && std::is_class_v<F>)
      Callback(F function) {
    Adopt(New<Detail::FunctionTarget<R(A...), F>>(std::move(function)));
  }
  /// `method` of `object`, which the callback keeps alive; equal to others of the same object and method.
  template <class T, class Method>
  requires std::is_member_function_pointer_v<Method> Callback(Ref<T> object, Method method) {
    if (!object.Get()) throw NullReferenceError("a callback needs an object for its method");
    Adopt(New<Detail::MemberTarget<R(A...), T, Method>>(std::move(object), method));
  }
  /// A callback of any target, typically one of the bridge's; an empty one for null.
  static Callback FromTarget(Ref<CallbackTarget> target) {
    Callback callback;
    callback.Adopt(std::move(target));
    return callback;
  }

  explicit operator bool() const noexcept { return static_cast<bool>(target_.Get()); }
  bool operator==(std::nullptr_t) const noexcept { return !target_.Get(); }
  bool operator==(const Callback& other) const {
    if (target_ == other.target_) return true;
    return target_.Get() && other.target_.Get() && target_->SameAs(*other.target_);
  }
  size_t Hash() const { return target_.Get() ? target_->IdentityHash() : 0; }

  /// Calls the target; `NullReferenceError` when empty.
  R operator()(A... arguments) const {
    if (typed_) return typed_->Invoke(std::forward<A>(arguments)...);
    if (!target_.Get()) Detail::ThrowEmptyCallback();
    std::array<Any, sizeof...(A)> values{ToAny(arguments)...};
    Any result = target_->InvokeAny(values);
    if constexpr (!std::is_void_v<R>) return FromAny<R>(result);
  }
  /// Calls with any-values, as scripts do; see `CallbackTarget::InvokeAny`.
  Any InvokeAny(std::span<const Any> arguments) const {
    if (!target_.Get()) Detail::ThrowEmptyCallback();
    return target_->InvokeAny(arguments);
  }

  const Ref<CallbackTarget>& Target() const { return target_; }
  Ref<Object> AsObject() const { return target_; }
  /// The callback of a target held as an Object; empty for null, `ArgumentError` for another object.
  static Callback FromObject(const Ref<Object>& object) {
    Ref<CallbackTarget> target = Cast<CallbackTarget>(object);
    if (object.Get() && !target.Get()) throw ArgumentError("wanted a callback, got another object");
    return FromTarget(std::move(target));
  }

 private:
  void Adopt(Ref<CallbackTarget> target) {
    target_ = std::move(target);
    typed_ = dynamic_cast<Typed*>(target_.Get());
  }

  Ref<CallbackTarget> target_;
  Typed* typed_ = nullptr;  // the target, when C++ can call it directly; null whenever `target_` is
};

}  // namespace Orrin

template <class Signature>
struct std::hash<Orrin::Callback<Signature>> {
  size_t operator()(const Orrin::Callback<Signature>& callback) const { return callback.Hash(); }
};
