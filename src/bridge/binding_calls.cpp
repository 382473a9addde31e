// Calls from Lua into reflected methods and constructors: choosing the overload and converting the arguments.

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <limits>
#include <string>
#include <thread>

#include "bridge/binding.h"
#include "bridge/host_call.h"
#include "core/container.h"
#include "core/errors.h"
#include "core/object.h"

namespace Orrin::Bridge::Detail {

namespace {

/// Parameters converted on the C stack; longer lists go to the heap.
constexpr size_t kInlineParams = 12;

/// The userdata behind a method's Lua function: the overloads of one name, then their pointers.
struct MethodGroup {
  const ClassInfo* cls;
  uint32_t count;
  bool instance;
  // The argument counts that a method without overloads takes, worked out once.
  int fewest;
  int most;

  std::span<const MethodInfo* const> Overloads() const {
    return {reinterpret_cast<const MethodInfo* const*>(this + 1), count};
  }
};

struct Arity {
  uint32_t passed = 0;  // parameters a caller may give
  uint32_t required = 0;
  bool variadic = false;
};

Arity ArityOf(const MethodInfo& method) {
  Arity arity;
  for (const ParamInfo& param : method.signature.params) {
    if (param.IsPassed()) ++arity.passed;
    if (param.IsVariadic()) arity.variadic = true;
  }
  arity.required = method.signature.required;
  // A variadic parameter may take nothing at all.
  if (arity.variadic && arity.required == arity.passed) --arity.required;
  return arity;
}

bool CountFits(const MethodInfo& method, int count) {
  Arity arity = ArityOf(method);
  return count >= static_cast<int>(arity.required) && (arity.variadic || count <= static_cast<int>(arity.passed));
}

/// The sum of the arguments' fit scores, or -1 when one does not fit; `misfit` gets the first one that does not.
int Score(lua_State* state, const MethodInfo& method, int first, int count, int* misfit) {
  int score = 0;
  int given = 0;
  for (const ParamInfo& param : method.signature.params) {
    if (!param.IsPassed()) continue;
    if (given >= count) break;
    if (param.IsVariadic()) {
      const TypeInfo* element = param.type->element;
      for (; given < count; ++given) {
        int fit = element ? Fit(state, first + given, *element) : 0;
        if (!fit) {
          *misfit = given;
          return -1;
        }
        score += fit;
      }
      break;
    }
    int fit = Fit(state, first + given, *param.type);
    if (!fit) {
      *misfit = given;
      return -1;
    }
    score += fit;
    ++given;
  }
  return score;
}

std::string ArgumentTypes(lua_State* state, int first, int count) {
  std::string text = "(";
  for (int index = 0; index < count; ++index) {
    if (index) text += ", ";
    text += luaL_typename(state, first + index);
  }
  return text + ")";
}

std::string ParameterTypes(const MethodInfo& method) {
  std::string text = "(";
  bool any = false;
  for (const ParamInfo& param : method.signature.params) {
    if (!param.IsPassed()) continue;
    if (any) text += ", ";
    text += param.type->name;
    if (param.IsVariadic()) text += "...";
    any = true;
  }
  return text + ")";
}

/// The script error for a call that no overload takes.
[[noreturn]] void RaiseNoFit(lua_State* state, const ClassInfo& cls, std::span<const MethodInfo* const> overloads,
                             int first, int count) {
  std::vector<const MethodInfo*> byCount;
  for (const MethodInfo* method : overloads) {
    if (CountFits(*method, count)) byCount.push_back(method);
  }
  const char* name = overloads.front()->name;
  if (byCount.size() == 1) {
    int misfit = 0;
    Score(state, *byCount.front(), first, count, &misfit);
    const ParamInfo* param = nullptr;
    int given = 0;
    for (const ParamInfo& candidate : byCount.front()->signature.params) {
      if (!candidate.IsPassed()) continue;
      param = &candidate;
      if (given++ == misfit || candidate.IsVariadic()) break;
    }
    const TypeInfo* expected = param->IsVariadic() && param->type->element ? param->type->element : param->type;
    RaiseMemberError(state, cls, name,
                     "argument " + std::to_string(misfit + 1) + " expected " + expected->name + ", got " +
                         luaL_typename(state, first + misfit));
  }
  std::string expected;
  for (const MethodInfo* method :
       byCount.empty() ? std::vector<const MethodInfo*>(overloads.begin(), overloads.end()) : byCount) {
    if (!expected.empty()) expected += " or ";
    expected += ParameterTypes(*method);
  }
  RaiseMemberError(state, cls, name,
                   "no overload takes " + ArgumentTypes(state, first, count) + "; expected " + expected);
}

/// The list that a variadic parameter takes: every further argument, or one list (or table) given as it is.
Object* GatherVariadic(lua_State* state, const ClassInfo& cls, const MethodInfo& method, const TypeInfo& type, int base,
                       int first, int count, Scratch& scratch) {
  if (count == 1 && lua_type(state, first) != LUA_TNUMBER && FitContainer(state, first, type)) {
    return ToContainer(state, first, type, scratch);
  }
  if (!type.make) RaiseMemberError(state, cls, method.name, "its variadic parameter cannot be made");
  Ref<Object> made = type.make();
  scratch.Keep(made.Get());
  auto* list = dynamic_cast<ListBase*>(made.Get());
  if (!list) RaiseMemberError(state, cls, method.name, "its variadic parameter is no list");
  for (int index = 0; index < count; ++index) {
    try {
      list->AddAny(ToAny(state, first + index));
    } catch (const ArgumentError& error) {
      RaiseMemberError(state, cls, method.name,
                       "argument " + std::to_string(first + index - base + 1) + ": " + error.what());
    }
  }
  return made.Get();
}

/// Converts the arguments and calls `method`; returns the number of results it pushed. With `check`, an argument
/// that does not fit raises the script error (for a method without overloads, whose arguments were not scored).
int Invoke(lua_State* state, const ClassInfo& cls, const MethodInfo& method, Arg self, int first, int count,
           bool check) {
  std::span<const ParamInfo> params = method.signature.params;
  Arg inlineArgs[kInlineParams];
  std::vector<Arg> heapArgs;
  Arg* args = inlineArgs;
  if (params.size() > kInlineParams) {
    heapArgs.resize(params.size());
    args = heapArgs.data();
  }
  Scratch scratch;
  uint32_t given = 0;  // C++ parameters given, out parameters included
  int used = 0;
  bool misfit = false;
  try {
    for (size_t index = 0; index < params.size(); ++index) {
      const ParamInfo& param = params[index];
      args[index] = Arg{};
      if (!param.IsPassed()) {
        given = static_cast<uint32_t>(index + 1);  // reached, so every parameter before it is given
        continue;
      }
      if (param.IsVariadic()) {
        args[index] =
            Arg::ObjectRef(GatherVariadic(state, cls, method, *param.type, first, first + used, count - used, scratch));
        given = static_cast<uint32_t>(index + 1);
        break;
      }
      if (used >= count) break;
      if (!check) {
        args[index] = ToArg(state, first + used, *param.type, scratch);
      } else if (!TryToArg(state, first + used, *param.type, scratch, &args[index])) {
        misfit = true;
        break;
      }
      ++used;
      given = static_cast<uint32_t>(index + 1);
    }
  } catch (const MemberError&) {
    throw;
  } catch (const ArgumentError& error) {
    // A table item or a list that does not fit: say which call and argument it was.
    RaiseMemberError(state, cls, method.name, "argument " + std::to_string(used + 1) + ": " + error.what());
  }
  if (misfit) {
    const MethodInfo* only = &method;
    RaiseNoFit(state, cls, std::span(&only, 1), first, count);
  }
  CallFrame frame;
  frame.signature = &method.signature;
  frame.self = self;
  frame.args = args;
  frame.count = given;
  frame.push = &PushToLua;
  frame.context = state;
  method.invoke(frame);
  return static_cast<int>(frame.pushed);
}

int CallMethodGroup(lua_State* state) {
  return HostCall(state, [&] {
    auto* group = static_cast<MethodGroup*>(lua_touserdata(state, lua_upvalueindex(1)));
    const ClassInfo& cls = *group->cls;
    if (!group->instance) return CallOverloads(state, cls, group->Overloads(), Arg{}, 1);
    std::span<const MethodInfo* const> overloads = group->Overloads();
    Arg self;
    if (ObjectBox* box = ToObjectBox(state, 1); box && (box->cls == &cls || box->cls->IsA(cls))) {
      Object* object = box->object.Get();
      // Extensions take the object as an argument, so that one may ask about a destroyed object (`obj:IsNull()`);
      // a group that holds an own method of the object is that method, and needs a live object.
      if (object->IsDestroyed()) {
        bool onlyExtensions =
            std::ranges::all_of(overloads, [](const MethodInfo* method) { return method->IsExtension(); });
        if (!onlyExtensions) RaiseMemberError(state, cls, overloads.front()->name, "the object is destroyed");
      }
      if (box->sceneObject && std::this_thread::get_id() != StateOf(state).owner) {
        RaiseMemberError(state, cls, overloads.front()->name, "scene objects are only reachable on the main thread");
      }
      self = Arg::ObjectRef(object);
    } else if (ValueBox* value = ToValueBox(state, 1); value && value->cls == &cls) {
      self = Arg::Pointer(value->Value());
    } else {
      RaiseMemberError(
          state, cls, overloads.front()->name,
          std::string("expected self of ") + cls.fullName + " (call it with ':'), got " + luaL_typename(state, 1));
    }
    if (group->count == 1 && !overloads.front()->IsExtension()) {
      int count = lua_gettop(state) - 1;
      if (count < group->fewest || count > group->most) RaiseNoFit(state, cls, overloads, 2, count);
      return Invoke(state, cls, *overloads.front(), self, 2, count, true);
    }
    return CallOverloads(state, cls, overloads, self, 2);
  });
}

}  // namespace

int CallOverloads(lua_State* state, const ClassInfo& cls, std::span<const MethodInfo* const> overloads, Arg self,
                  int first) {
  int top = lua_gettop(state);
  // An extension method takes the object as its first parameter.
  auto firstFor = [&](const MethodInfo& method) { return method.IsExtension() && first > 1 ? first - 1 : first; };
  if (overloads.size() == 1) {
    const MethodInfo& only = *overloads.front();
    int from = firstFor(only);
    if (!CountFits(only, top - from + 1)) RaiseNoFit(state, cls, overloads, first, top - first + 1);
    return Invoke(state, cls, only, only.IsExtension() ? Arg{} : self, from, top - from + 1, true);
  }
  // The object's own methods come before extensions of the same name; an extension is chosen only when none of
  // them fits, however well it would.
  const MethodInfo* best = nullptr;
  int bestScore = -1;
  for (const MethodInfo* method : overloads) {
    if (best && method->IsExtension() && !best->IsExtension()) break;
    int from = firstFor(*method);
    int count = top - from + 1;
    if (!CountFits(*method, count)) continue;
    int misfit = 0;
    int score = Score(state, *method, from, count, &misfit);
    if (score > bestScore) {
      best = method;
      bestScore = score;
    }
  }
  if (!best) RaiseNoFit(state, cls, overloads, first, top - first + 1);
  int from = firstFor(*best);
  return Invoke(state, cls, *best, best->IsExtension() ? Arg{} : self, from, top - from + 1, false);
}

void PushMethodGroup(lua_State* state, const ClassInfo& cls, std::span<const MethodInfo* const> overloads,
                     bool instance) {
  size_t size = sizeof(MethodGroup) + overloads.size() * sizeof(const MethodInfo*);
  auto* group = static_cast<MethodGroup*>(lua_newuserdata(state, size));
  group->cls = &cls;
  group->count = static_cast<uint32_t>(overloads.size());
  Arity arity = ArityOf(*overloads.front());
  group->fewest = static_cast<int>(arity.required);
  group->most = arity.variadic ? std::numeric_limits<int>::max() : static_cast<int>(arity.passed);
  group->instance = instance;
  auto** stored = reinterpret_cast<const MethodInfo**>(group + 1);
  for (size_t index = 0; index < overloads.size(); ++index) stored[index] = overloads[index];
  lua_pushcclosure(state, CallMethodGroup, 1);
}

}  // namespace Orrin::Bridge::Detail
