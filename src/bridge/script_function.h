#pragma once
// ScriptFunction: a Lua function as the target of a hook slot or of a typed callback.

#include "bridge/lua_ref.h"
#include "core/callback.h"
#include "core/hook.h"

namespace Orrin::Bridge {

/// Calls a Lua function with a reflected call's arguments and hands its results back: the return value first, then
/// the out and in-out parameters in order. Runs under the script lock; met on a thread other than the machine's own,
/// it runs on a Lua thread of its own. A script error reaches the caller as `ScriptError`; a result that does not
/// fit as `ArgumentError` naming what was expected.
class ScriptFunction : public HookTarget {
 public:
  /// `self` says whether the call's object goes first: instance methods of a hooked class (the class is then that
  /// of the object or value), not callbacks.
  /// A constructor's hook (`constructor`) gets the new object and the arguments, and its results are ignored.
  ScriptFunction(LuaRef function, const ClassInfo* selfClass, bool constructor = false);

  void Invoke(CallFrame& frame) override;

  const LuaRef& Function() const { return function_; }

 private:
  LuaRef function_;
  const ClassInfo* selfClass_;
  bool constructor_;
};

/// A Lua function behind a typed callback. Two callbacks of one Lua function are equal, so a function converted
/// twice is removed from an event as it was added.
class ScriptCallback : public CallbackTarget {
 public:
  explicit ScriptCallback(LuaRef function) : function_(std::move(function)) {}

  /// Calls the function with the arguments; its first result, or null.
  Any InvokeAny(std::span<const Any> arguments) override;
  bool SameAs(const CallbackTarget& other) const override;
  size_t IdentityHash() const override { return std::hash<const void*>()(function_.Identity()); }

  const LuaRef& Function() const { return function_; }

 private:
  LuaRef function_;
};

/// A typed callback that calls a Lua function (empty for nil): `ToCallback<void(float)>(machine.Global("Update"))`.
/// Converting one function twice gives equal callbacks.
template <class Signature>
Callback<Signature> ToCallback(const LuaRef& function) {
  if (function.IsNil()) return {};
  if (!function.IsFunction()) throw ArgumentError("a callback needs a function");
  return Callback<Signature>::FromTarget(New<ScriptCallback>(function));
}

}  // namespace Orrin::Bridge
