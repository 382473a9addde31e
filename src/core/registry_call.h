#pragma once
// Calls and field access by name for host code, with any-values (the template loader, delayed calls by name,
// animation events, tests). Scripts go through the bridge, which reads the same tables over the Lua stack.
//
// Overloads are chosen as scripts choose them: by the number of arguments (defaults filled in), then by the best
// fit of each argument's kind (an exact kind first, then a conversion: an integer fits a float, a float with an
// integral value an integer, null any reference or optional text). Errors are `ArgumentError`s naming the class,
// the member and what was expected; a null or destroyed object is a `NullReferenceError`.

#include <span>
#include <string_view>
#include <vector>

#include "core/any.h"
#include "core/registry.h"

namespace Orrin::Reflect {

/// What a call gives back: its result (null for void) and its out and in-out values in parameter order.
struct CallResult {
  Any result;
  std::vector<Any> outs;
};

/// Calls the instance method, extension method or static method `method` of `self`'s class.
CallResult Call(const Ref<Object>& self, std::string_view method, std::span<const Any> args = {});
/// Calls a static method of `cls`.
CallResult CallStatic(const ClassInfo& cls, std::string_view method, std::span<const Any> args = {});
/// Makes an object of `cls` through its best-fitting constructor (which runs its constructor hook).
Ref<Object> Construct(const ClassInfo& cls, std::span<const Any> args = {});
/// A new object of `cls` from its first constructor that needs no arguments, for host code that makes objects of a
/// class it knows only by its table (copies, stored content); null when the class has no such constructor.
Ref<Object> ConstructWithoutArguments(const ClassInfo& cls);

/// A field, property or constant of `self`, by name.
Any Get(const Ref<Object>& self, std::string_view member);
void Set(const Ref<Object>& self, std::string_view member, const Any& value);
/// A static field, static property or constant of `cls`, by name.
Any GetStatic(const ClassInfo& cls, std::string_view member);
void SetStatic(const ClassInfo& cls, std::string_view member, const Any& value);

/// Calls one overload with any-values; `self` is unset for statics. For callers that choose overloads themselves.
CallResult Invoke(const MethodInfo& method, Arg self, std::span<const Any> args);
/// The any-value of an Arg of `type` (a copy of texts and values).
Any ToAny(const TypeInfo& type, Arg value);

}  // namespace Orrin::Reflect
