// Routines as script values: a Lua function becomes a routine that a component can start, and a routine that a host
// method returns travels through scripts until something starts it.
//
//   local handle = component:StartRoutine(function()
//     coroutine.yield()        -- waits one frame
//     coroutine.yield(0.5)     -- waits half a second of scaled time
//     coroutine.yield(other)   -- waits for another routine's handle
//   end)

#include <lauxlib.h>
#include <lua.h>

#include <new>

#include "bridge/binding.h"
#include "bridge/lua_machine.h"
#include "engine/scene/routine.h"

namespace Orrin::Bridge::Detail {

namespace {

char kRoutineMetaKey;

/// The userdata of a routine that scripts hold but have not started.
struct RoutineBox {
  Engine::Routine routine;
};

int CollectRoutine(lua_State* state) {
  static_cast<RoutineBox*>(lua_touserdata(state, 1))->~RoutineBox();
  return 0;
}

RoutineBox* ToRoutineBox(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) return nullptr;
  lua_rawgetp(state, LUA_REGISTRYINDEX, &kRoutineMetaKey);
  bool same = lua_rawequal(state, -1, -2);
  lua_pop(state, 2);
  return same ? static_cast<RoutineBox*>(lua_touserdata(state, index)) : nullptr;
}

/// The body of a script's routine: its Lua coroutine, resumed once per wait.
Engine::Routine RunScript(LuaRef function) {
  LuaCoroutine coroutine(function);
  while (coroutine.Resume()) {
    const LuaResults& yielded = coroutine.Results();
    LuaType kind = yielded.empty() ? LuaType::Nil : yielded.front().Type();
    if (kind == LuaType::Number) {
      co_await Engine::Seconds(yielded.front().As<float>());
    } else if (kind == LuaType::Userdata) {
      co_await yielded.front().As<Ref<Engine::RoutineHandle>>();
    } else {
      co_await Engine::NextFrame();
    }
  }
}

}  // namespace

int FitRoutine(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TFUNCTION || ToRoutineBox(state, index) ? kFitExact : kFitNone;
}

Arg ToRoutine(lua_State* state, int index, const TypeInfo& type, Scratch& scratch) {
  if (RoutineBox* box = ToRoutineBox(state, index)) return Arg::Pointer(&box->routine);
  if (!type.life) throw ArgumentError("routines cannot come from a script here");
  auto* routine = static_cast<Engine::Routine*>(scratch.Make(*type.life, sizeof(Engine::Routine)));
  LuaStack stack(state);
  *routine = RunScript(LuaRef::FromStack(stack, index));
  return Arg::Pointer(routine);
}

void PushRoutine(lua_State* state, void* routine) {
  if (!routine) {
    lua_pushnil(state);
    return;
  }
  auto* box = static_cast<RoutineBox*>(lua_newuserdata(state, sizeof(RoutineBox)));
  new (box) RoutineBox{std::move(*static_cast<Engine::Routine*>(routine))};
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, &kRoutineMetaKey) != LUA_TTABLE) {
    lua_pop(state, 1);
    lua_createtable(state, 0, 2);
    lua_pushstring(state, "routine");
    lua_setfield(state, -2, "__metatable");
    lua_pushcfunction(state, CollectRoutine);
    lua_setfield(state, -2, "__gc");
    lua_pushvalue(state, -1);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &kRoutineMetaKey);
  }
  lua_setmetatable(state, -2);
}

}  // namespace Orrin::Bridge::Detail
