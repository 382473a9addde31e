// The global `Host`: namespace tables that find classes and enumerations by name, and the hook functions.

#include <lauxlib.h>
#include <lua.h>

#include <set>
#include <string>

#include "bridge/binding.h"
#include "bridge/host_call.h"
#include "bridge/lua_ref.h"
#include "bridge/script_function.h"
#include "core/errors.h"
#include "core/hook.h"

namespace Orrin::Bridge::Detail {

namespace {

/// Every namespace that holds a class or an enumeration scripts can reach, with each of its outer ones.
const std::set<std::string, std::less<>>& Namespaces() {
  // Built on the first call and kept from then on, so a class registered later adds no namespace
  // here.
  static const std::set<std::string, std::less<>> namespaces = [] {
    std::set<std::string, std::less<>> found;
    auto addPrefixes = [&](std::string_view fullName) {
      // Each dot ends one outer name: "A.B.C" adds "A" and "A.B", and a name without a dot adds
      // nothing. The set drops the repeats that sibling classes bring.
      for (size_t dot = fullName.find('.'); dot != std::string_view::npos; dot = fullName.find('.', dot + 1)) {
        found.emplace(fullName.substr(0, dot));
      }
    };
    for (const ClassInfo* cls : Registry::Classes()) {
      if (cls->reach != Reach::None) addPrefixes(cls->fullName);
    }
    for (const EnumInfo* enumeration : Registry::Enums()) addPrefixes(enumeration->fullName);
    return found;
  }();
  return namespaces;
}

void PushEnumTable(lua_State* state, const EnumInfo& enumeration) {
  lua_createtable(state, 0, static_cast<int>(enumeration.values.size()));
  for (const EnumValue& value : enumeration.values) {
    lua_pushinteger(state, value.value);
    lua_setfield(state, -2, value.name);
  }
}

void PushNamespace(lua_State* state, std::string_view prefix);

/// `namespace[key]`: a class, an enumeration or an inner namespace, kept in the table once found.
int NamespaceIndex(lua_State* state) {
  return HostCall(state, [&] {
    // A key that is not a string reads as nil, while an unknown string key throws below.
    if (lua_type(state, 2) != LUA_TSTRING) return 0;
    std::string fullName = lua_tostring(state, lua_upvalueindex(1));
    // Prefix "Engine" and key "Component" look up "Engine.Component"; an empty prefix gets no
    // leading dot.
    if (!fullName.empty()) fullName += '.';
    fullName += lua_tostring(state, 2);
    // The class is tried first, so a name that is both a class and a namespace gives the class. A
    // class that scripts cannot reach falls through and may still be found as a namespace.
    if (const ClassInfo* cls = Registry::FindClass(fullName); cls && cls->reach != Reach::None) {
      PushClass(state, *cls);
    } else if (const EnumInfo* enumeration = Registry::FindEnum(fullName)) {
      PushEnumTable(state, *enumeration);
    } else if (Namespaces().contains(fullName)) {
      PushNamespace(state, fullName);
    } else {
      throw ArgumentError("Host." + fullName + ": no such class or namespace");
    }
    // Lua calls __index only for absent keys, so this raw store lets later reads skip the
    // function. It uses up the copies and leaves the value as the result.
    lua_pushvalue(state, 2);
    lua_pushvalue(state, -2);
    lua_rawset(state, 1);
    return 1;
  });
}

void PushNamespace(lua_State* state, std::string_view prefix) {
  lua_newtable(state);
  lua_createtable(state, 0, 1);
  // Lua keeps its own copy of the prefix as the closure's upvalue, so the caller's string need not
  // outlive this call.
  lua_pushlstring(state, prefix.data(), prefix.size());
  lua_pushcclosure(state, NamespaceIndex, 1);
  lua_setfield(state, -2, "__index");
  lua_setmetatable(state, -2);
}

// Returns only once argument 2 is a string, so callers read it without a null check. Whether the
// class has such a method is not tested here.
const ClassInfo& HookClass(lua_State* state, const char* function) {
  const char* name = lua_tostring(state, 1);
  if (lua_type(state, 1) != LUA_TSTRING) {
    throw ArgumentError(std::string("Host.") + function + ": argument 1 expected a class name, got " +
                        luaL_typename(state, 1));
  }
  const ClassInfo* cls = Registry::FindClass(name);
  if (!cls || cls->reach == Reach::None)
    throw ArgumentError(std::string("Host.") + function + ": no class '" + name + "'");
  if (lua_type(state, 2) != LUA_TSTRING) {
    throw ArgumentError(std::string("Host.") + function + ": argument 2 expected a method name, got " +
                        luaL_typename(state, 2));
  }
  return *cls;
}

/// Host.SetHook(className, methodName, f): every overload of the method now calls `f`.
int SetHook(lua_State* state) {
  return HostCall(state, [&] {
    const ClassInfo& cls = HookClass(state, "SetHook");
    if (lua_type(state, 3) != LUA_TFUNCTION) {
      throw ArgumentError(std::string("Host.SetHook: argument 3 expected function, got ") + luaL_typename(state, 3));
    }
    LuaStack stack(state);
    std::string_view method = lua_tostring(state, 2);
    Ref<ScriptFunction> target = New<ScriptFunction>(LuaRef::FromStack(stack, 3), &cls, method == "new");
    Hooks::Set(cls, method, target);
    // Recorded after the hook is set, so that ClearHooksOf can find it later.
    StateOf(state).hooked.emplace_back(&cls, method);
    return 0;
  });
}

/// Host.ClearHook(className, methodName): the method runs its own body again.
int ClearHook(lua_State* state) {
  return HostCall(state, [&] {
    const ClassInfo& cls = HookClass(state, "ClearHook");
    Hooks::Clear(cls, lua_tostring(state, 2));
    return 0;
  });
}

}  // namespace

// ClearHook leaves its record in `hooked`, and another machine may have hooked the same method
// since, so a record does not prove who holds the slot. The slot's present target is compared with
// this machine before it is cleared.
void ClearHooksOf(MachineState& machine) {
  for (const auto& [cls, method] : machine.hooked) {
    for (const MethodInfo& overload : cls->FindMethods(method)) {
      if (!overload.slot) continue;
      Ref<HookTarget> target = overload.slot->Target();
      auto* script = dynamic_cast<ScriptFunction*>(target.Get());
      if (script && script->Function().MachineOf().get() == &machine) overload.slot->Clear();
    }
  }
  machine.hooked.clear();
}

void InstallHost(lua_State* state) {
  PushNamespace(state, "");
  // Stored as plain fields, these two are found without __index and so hide a top-level name
  // spelled the same.
  lua_pushcfunction(state, SetHook);
  lua_setfield(state, -2, "SetHook");
  lua_pushcfunction(state, ClearHook);
  lua_setfield(state, -2, "ClearHook");
  lua_setglobal(state, "Host");
}

}  // namespace Orrin::Bridge::Detail
