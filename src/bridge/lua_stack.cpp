/*
 * Gives host code typed access to one Lua stack and wraps host functions as Lua closures. Reads
 * check the Lua type first and return an empty optional on a mismatch, so Lua's own string and
 * number coercions do not apply. Plain table access may run metamethods and raise Lua errors; the
 * `Try` forms send such access through a protected call and report failure as false. Methods that
 * push while using a table index make that index absolute first.
 */
#include "bridge/lua_stack.h"

#include <lauxlib.h>
#include <lua.h>

#include <exception>

#include "bridge/host_call.h"
#include "core/errors.h"

namespace Orrin::Bridge {

namespace {

constexpr const char* kHostFunctionMeta = "Orrin.HostFunction";

// Lua frees the userdata's memory itself, so only the destructor is run here.
int DestroyHostFunction(lua_State* state) {
  static_cast<HostFunction*>(lua_touserdata(state, 1))->~HostFunction();
  return 0;
}

// The `HostFunction` lives in the closure's first upvalue, which keeps it alive as long as Lua can
// reach the closure.
int CallHostFunction(lua_State* state) {
  auto& function = *static_cast<HostFunction*>(lua_touserdata(state, lua_upvalueindex(1)));
  return Detail::HostCall(state, [&] {
    LuaStack stack(state);
    return function(stack);
  });
}

}  // namespace

std::string_view LuaTypeName(LuaType type) {
  static constexpr std::string_view kNames[] = {"nil",   "boolean",  "userdata", "number", "string",
                                                "table", "function", "userdata", "thread"};
  int index = static_cast<int>(type);
  // Both light and full userdata read "userdata"; an index past the top has type -1 and gives "no
  // value".
  return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : "no value";
}

int LuaStack::Top() const { return lua_gettop(state_); }
void LuaStack::SetTop(int index) { lua_settop(state_, index); }
void LuaStack::Pop(int count) { lua_pop(state_, count); }
void LuaStack::Reserve(int count) {
  if (!lua_checkstack(state_, count)) throw StateError("the script stack cannot grow any further");
}
int LuaStack::Absolute(int index) const { return lua_absindex(state_, index); }

LuaType LuaStack::TypeAt(int index) const { return static_cast<LuaType>(lua_type(state_, index)); }
bool LuaStack::IsInteger(int index) const { return lua_isinteger(state_, index); }

void LuaStack::PushNil() { lua_pushnil(state_); }
void LuaStack::PushBoolean(bool value) { lua_pushboolean(state_, value); }
void LuaStack::PushInteger(int64_t value) { lua_pushinteger(state_, value); }
void LuaStack::PushNumber(double value) { lua_pushnumber(state_, value); }
void LuaStack::PushString(std::string_view text) { lua_pushlstring(state_, text.data(), text.size()); }
void LuaStack::PushValue(int index) { lua_pushvalue(state_, index); }
void LuaStack::PushFunction(LuaCFunction function) { lua_pushcfunction(state_, function); }

// The order matters: the object is constructed before the metatable is attached, so `__gc` cannot
// meet raw memory, and `__gc` is set before `lua_setmetatable`, because Lua marks an object for
// finalization only if the field is there at that moment.
void LuaStack::PushFunction(HostFunction function) {
  void* memory = lua_newuserdata(state_, sizeof(HostFunction));
  new (memory) HostFunction(std::move(function));
  // True only the first time in a state; later calls push the metatable already registered.
  if (luaL_newmetatable(state_, kHostFunctionMeta)) {
    lua_pushcfunction(state_, DestroyHostFunction);
    lua_setfield(state_, -2, "__gc");
  }
  lua_setmetatable(state_, -2);
  lua_pushcclosure(state_, CallHostFunction, 1);
}

void LuaStack::PushGlobals() { lua_rawgeti(state_, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); }
void LuaStack::NewTable(int arrayHint, int fieldHint) { lua_createtable(state_, arrayHint, fieldHint); }

bool LuaStack::ToBoolean(int index) const { return lua_toboolean(state_, index); }

std::optional<int64_t> LuaStack::ToInteger(int index) const {
  // Keeps numeric strings out, which Lua would convert: 3 and 3.0 give 3, while 3.5 and "3" give
  // nothing.
  if (lua_type(state_, index) != LUA_TNUMBER) return std::nullopt;
  int exact = 0;
  lua_Integer value = lua_tointegerx(state_, index, &exact);
  if (!exact) return std::nullopt;
  return value;
}

std::optional<double> LuaStack::ToNumber(int index) const {
  if (lua_type(state_, index) != LUA_TNUMBER) return std::nullopt;
  return lua_tonumber(state_, index);
}

std::optional<std::string_view> LuaStack::ToString(int index) const {
  // `lua_tolstring` would change a number into a string in place, which confuses a `lua_next`
  // traversal when it is the key. The view returned below points into Lua's memory and holds only
  // while the string stays reachable there.
  if (lua_type(state_, index) != LUA_TSTRING) return std::nullopt;
  size_t length = 0;
  const char* data = lua_tolstring(state_, index, &length);
  return std::string_view(data, length);
}

std::string LuaStack::ToDisplay(int index) {
  size_t length = 0;
  const char* data = luaL_tolstring(state_, index, &length);
  // Copied before the pop, since the stack slot may be all that keeps the text alive.
  std::string text(data, length);
  lua_pop(state_, 1);
  return text;
}

LuaType LuaStack::GetField(int table, std::string_view key) {
  // Pushing the key shifts relative indices: a table at -1 would be at -2 afterwards.
  table = lua_absindex(state_, table);
  lua_pushlstring(state_, key.data(), key.size());
  return static_cast<LuaType>(lua_gettable(state_, table));
}
LuaType LuaStack::GetIndex(int table, int64_t index) { return static_cast<LuaType>(lua_geti(state_, table, index)); }
LuaType LuaStack::GetTable(int table) { return static_cast<LuaType>(lua_gettable(state_, table)); }

void LuaStack::SetField(int table, std::string_view key) {
  table = lua_absindex(state_, table);
  lua_pushlstring(state_, key.data(), key.size());
  // The value is already on the top, so the key is moved below it to give the order `lua_settable`
  // expects.
  lua_insert(state_, -2);
  lua_settable(state_, table);
}
void LuaStack::SetTable(int table) { lua_settable(state_, table); }
namespace {

// Protected bodies: the table is argument 1, then the key (and the value).
int GetTableBody(lua_State* state) {
  lua_gettable(state, 1);
  return 1;
}
int SetTableBody(lua_State* state) {
  lua_settable(state, 1);
  return 0;
}

/// Whether plain access to the value at `table` can run a metamethod (or raise, for a value that is no table).
bool NeedsProtection(lua_State* state, int table) {
  if (!lua_istable(state, table)) return true;
  // Pushes nothing when there is no metatable, so only the other path pops. Having a metatable is
  // enough; its fields are not looked at.
  if (!lua_getmetatable(state, table)) return false;
  lua_pop(state, 1);
  return true;
}

/// Runs `body` over the table and the `operands` on the top; leaves `results` values (nil on a failure).
bool Protected(lua_State* state, int table, lua_CFunction body, int operands, int results) {
  table = lua_absindex(state, table);
  lua_pushcfunction(state, body);
  lua_pushvalue(state, table);
  // For a set, two operands, the stack ends in key, value, body, table; rotating the last four by
  // two gives body, table, key, value.
  lua_rotate(state, -operands - 2, 2);  // the function and the table go below the operands
  if (lua_pcall(state, operands + 1, results, 0) == LUA_OK) return true;
  // The error value is dropped and nils stand in for the results, so the stack height is the same
  // on success and failure.
  lua_pop(state, 1);
  for (int i = 0; i < results; ++i) lua_pushnil(state);
  return false;
}

}  // namespace

// Either way the key on the top is replaced by one value, nil on failure.
bool LuaStack::TryGetTable(int table) {
  if (!NeedsProtection(state_, table)) {
    lua_gettable(state_, table);
    return true;
  }
  return Protected(state_, table, GetTableBody, 1, 1);
}

bool LuaStack::TrySetTable(int table) {
  if (!NeedsProtection(state_, table)) {
    lua_settable(state_, table);
    return true;
  }
  return Protected(state_, table, SetTableBody, 2, 0);
}

bool LuaStack::TrySetField(int table, std::string_view key) {
  // Made absolute before the key is pushed; the same index then stays right in `TrySetTable`.
  table = lua_absindex(state_, table);
  lua_pushlstring(state_, key.data(), key.size());
  lua_insert(state_, -2);
  return TrySetTable(table);
}

LuaType LuaStack::RawGet(int table) { return static_cast<LuaType>(lua_rawget(state_, table)); }
void LuaStack::RawSet(int table) { lua_rawset(state_, table); }
// Honours `__len` and raises a Lua error if the length is not an integer.
int64_t LuaStack::Length(int index) { return luaL_len(state_, index); }
// Pops the key and pushes the next key and value; at the end it pushes nothing, so there is
// nothing left to pop.
bool LuaStack::Next(int table) { return lua_next(state_, table) != 0; }
bool LuaStack::RawEqual(int first, int second) const { return lua_rawequal(state_, first, second); }

void LuaStack::RaiseError(std::string_view message) {
  // Adds the position of the calling function, or an empty string when none is known, so there are
  // two strings to join in either case.
  luaL_where(state_, 1);
  lua_pushlstring(state_, message.data(), message.size());
  lua_concat(state_, 2);
  lua_error(state_);
  std::terminate();  // lua_error does not return
}

}  // namespace Orrin::Bridge
