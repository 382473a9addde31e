#pragma once
// LuaStack: raw access to a Lua stack, for host code that works below references and bindings.
//
// Indices are Lua's: 1 is the bottom of the current frame, -1 the top. Everything here is a thin call into Lua; the
// caller holds the script lock (it does whenever it runs inside a call from Lua, or inside `LuaMachine::WithStack`).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct lua_State;

namespace Orrin::Bridge {

/// The type of a Lua value; the numbers are Lua's own.
enum class LuaType { None = -1, Nil = 0, Boolean, LightUserdata, Number, String, Table, Function, Userdata, Thread };

/// The name Lua gives the type ("nil", "number", ...).
std::string_view LuaTypeName(LuaType type);

class LuaStack;

/// A host function that scripts can call: it reads its arguments from the stack, pushes its results and returns
/// their number. Any `std::exception` it throws reaches the calling script as an error with the same message.
using HostFunction = std::function<int(LuaStack&)>;

/// A function in Lua's own calling convention.
using LuaCFunction = int (*)(lua_State*);

class LuaStack {
 public:
  explicit LuaStack(lua_State* state) : state_(state) {}

  lua_State* State() const { return state_; }

  int Top() const;
  void SetTop(int index);
  void Pop(int count = 1);
  /// Makes room for `count` more values; throws `StateError` when the stack cannot grow.
  void Reserve(int count);
  /// The index as an absolute one, so that it stays valid while values are pushed.
  int Absolute(int index) const;

  LuaType TypeAt(int index) const;
  /// True for an integer, not for a float with an integral value.
  bool IsInteger(int index) const;

  void PushNil();
  void PushBoolean(bool value);
  void PushInteger(int64_t value);
  void PushNumber(double value);
  void PushString(std::string_view text);
  /// A copy of the value at `index`.
  void PushValue(int index);
  void PushFunction(LuaCFunction function);
  /// A Lua function that calls `function`; host exceptions become script errors.
  void PushFunction(HostFunction function);
  void PushGlobals();
  void NewTable(int arrayHint = 0, int fieldHint = 0);

  /// Lua's truth: false only for nil and false.
  bool ToBoolean(int index) const;
  /// The integer at `index`, also from a float with an integral value; empty for anything else.
  std::optional<int64_t> ToInteger(int index) const;
  /// The number at `index`; empty unless it is a number.
  std::optional<double> ToNumber(int index) const;
  /// The bytes of the string at `index`, valid while the value stays on the stack; empty unless it is a string.
  std::optional<std::string_view> ToString(int index) const;
  /// Any value as text, as Lua's `tostring` writes it (metamethods included).
  std::string ToDisplay(int index);

  /// Pushes `table[key]`, honouring `__index`.
  LuaType GetField(int table, std::string_view key);
  /// Pushes `table[index]`, honouring `__index`.
  LuaType GetIndex(int table, int64_t index);
  /// Pushes `table[key]` where the key is on the top, which it replaces; honours `__index`.
  LuaType GetTable(int table);
  /// `table[key] = top`, honouring `__newindex`; pops the value.
  void SetField(int table, std::string_view key);
  /// `table[key] = value` where both are on the top (key below value); honours `__newindex` and pops both.
  void SetTable(int table);
  /// `GetTable`, `SetTable` and `SetField` that report a metamethod's error as false instead of raising it, for host
  /// code that must not unwind out of a call from Lua. A failed read leaves nil in place of the key, a failed write
  /// still pops what it was given; the error message is dropped. A table without a metatable is accessed directly.
  bool TryGetTable(int table);
  bool TrySetTable(int table);
  bool TrySetField(int table, std::string_view key);
  /// `table[key]` without metamethods, the key on the top, which it replaces.
  LuaType RawGet(int table);
  /// `table[key] = value` without metamethods; pops both.
  void RawSet(int table);
  /// The length as the `#` operator gives it, metamethods included.
  int64_t Length(int index);
  /// Walks a table: pops a key, pushes the next key and its value; false at the end.
  bool Next(int table);
  bool RawEqual(int first, int second) const;

  /// Raises a script error with `message` at the calling script's position. Only inside a call from Lua.
  [[noreturn]] void RaiseError(std::string_view message);

 private:
  lua_State* state_;
};

}  // namespace Orrin::Bridge
