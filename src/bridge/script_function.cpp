/*
 * Runs a Lua function for a host call: hooks work on a reflected call frame, typed callbacks on
 * any-values. Both open an entry on the function's machine, push the function before its
 * arguments, call it and read results from the index that the call returns. The frame path takes
 * its types from the signature, while the any-value path goes by the values themselves.
 */
#include "bridge/script_function.h"

#include <lauxlib.h>
#include <lua.h>

#include "bridge/binding.h"

namespace Orrin::Bridge {

ScriptFunction::ScriptFunction(LuaRef function, const ClassInfo* selfClass, bool constructor)
    : function_(std::move(function)), selfClass_(selfClass), constructor_(constructor) {}

void ScriptFunction::Invoke(CallFrame& frame) {
  Detail::Entry entry(function_.MachineOf());
  LuaStack& stack = entry.Stack();
  lua_State* state = stack.State();
  const Signature& signature = *frame.signature;
  // Two slots beyond the parameters: one for the function, one for self.
  stack.Reserve(static_cast<int>(signature.params.size()) + 2);
  entry.Push(function_);
  int count = 0;
  if (selfClass_ && frame.self.value) {
    if (selfClass_->IsValueType())
      Detail::PushValue(state, *selfClass_, frame.self.value, false);
    else
      Detail::PushObject(state, frame.self.object);
    ++count;
  }
  // Arguments are indexed by parameter position, so one that is not passed is skipped but keeps
  // its place: for in, out, in the script gets args[0] and args[2].
  for (uint32_t index = 0; index < frame.count && index < signature.params.size(); ++index) {
    const ParamInfo& param = signature.params[index];
    if (!param.IsPassed()) continue;
    Detail::PushArg(state, *param.type, frame.args[index], false);
    ++count;
  }
  int first = entry.Call(count, constructor_ ? 0 : -1);
  if (constructor_) return;
  int needed = signature.result && signature.result->kind != TypeKind::Void ? 1 : 0;
  for (const ParamInfo& param : signature.params) needed += param.IsReturned() ? 1 : 0;
  // With first 1 and needed 2, a script that returned one value leaves the top at 1, and it is
  // raised to 2.
  if (lua_gettop(state) < first + needed - 1) lua_settop(state, first + needed - 1);  // missing results are nil

  // The results come back in the call's own types: the return value, then the out and in-out parameters.
  Detail::Scratch scratch;
  int next = first;
  auto handBack = [&](const TypeInfo& type) {
    if (!Detail::Fit(state, next, type)) {
      throw ArgumentError("script function result " + std::to_string(next - first + 1) + ": expected " + type.name +
                          ", got " + luaL_typename(state, next));
    }
    frame.Push(type, Detail::ToArg(state, next, type, scratch));
    ++next;
  };
  if (signature.result && signature.result->kind != TypeKind::Void) handBack(*signature.result);
  for (const ParamInfo& param : signature.params) {
    if (param.IsReturned()) handBack(*param.type);
  }
}

Any ScriptCallback::InvokeAny(std::span<const Any> arguments) {
  Detail::Entry entry(function_.MachineOf());
  LuaStack& stack = entry.Stack();
  stack.Reserve(static_cast<int>(arguments.size()) + 2);
  entry.Push(function_);
  for (const Any& argument : arguments) Detail::PushAny(stack.State(), argument);
  int first = entry.Call(static_cast<int>(arguments.size()), 1);
  return Detail::ToAny(stack.State(), first);
}

// The cast gives null for another kind of target, which then compares unequal.
bool ScriptCallback::SameAs(const CallbackTarget& other) const {
  const auto* script = dynamic_cast<const ScriptCallback*>(&other);
  return script && script->function_ == function_;
}

}  // namespace Orrin::Bridge
