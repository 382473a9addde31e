#pragma once
// The binding of reflected classes to Lua, for the bridge's own files: how host values look in Lua and how the
// registry's tables are served. Scripts see it as bridge/lua_machine.h describes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bridge/machine_state.h"
#include "core/any.h"
#include "core/callback.h"
#include "core/errors.h"
#include "core/ref.h"
#include "core/registry.h"

struct lua_State;

namespace Orrin {
class EventBase;
}

namespace Orrin::Bridge::Detail {

/// Fit scores; an overload's score is the sum of its arguments' (see bridge/lua_machine.h).
constexpr int kFitNone = 0;
constexpr int kFitConversion = 10;
constexpr int kFitExact = 100;

/// The first word of the bridge's object and value userdata, so that a foreign userdata of the same size is never
/// taken for one (a check cheaper than comparing metatables).
extern const char kObjectMagic;
extern const char kValueMagic;

/// The userdata of a host object: one strong reference and the object's most derived class.
struct ObjectBox {
  const void* magic;
  Ref<Object> object;
  const ClassInfo* cls;
  bool sceneObject;  // a scene object or component, which only the machine's own thread may touch
};

/// The userdata of a copied value type. The value follows the header in the same block, aligned for any type
/// (Lua aligns a block only for its own scalars).
struct ValueBox {
  const void* magic;
  const ClassInfo* cls;
  void* value;
  void* Value() { return value; }
};

/// Storage for values made while converting a call's arguments (lists from tables, optionals, callbacks), destroyed
/// when the call ends, also when a Lua error unwinds it.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    if (!made_.empty()) DestroyMade();
  }

  /// Default-constructs a value of `type` (through its life operations) and returns its address.
  void* Make(const LifeOps& life, size_t size);
  /// A copy of the value at `from`, for a receiver that may move from what it is given.
  void* Copy(const LifeOps& life, size_t size, const void* from);
  /// Keeps `object` alive (one reference) until the call ends.
  void Keep(Object* object);

 private:
  void DestroyMade();
  void* Place(size_t size);

  struct Made {
    void* at;
    const LifeOps* life;
  };
  std::vector<Made> made_;
  std::vector<std::unique_ptr<std::byte[]>> memory_;
  std::vector<Ref<Object>> kept_;
};

// ---- values (binding_values.cpp) ---------------------------------------------------------------------------------

/// How well the Lua value at `index` fits `type`: 0 not at all, higher is better (see the overload rules in
/// bridge/lua_machine.h).
int Fit(lua_State* state, int index, const TypeInfo& type);
/// Converts the Lua value at `index` to `type`'s Arg form. The caller has seen it fit. Views stay valid while the
/// value stays on the stack and `scratch` lives.
Arg ToArg(lua_State* state, int index, const TypeInfo& type, Scratch& scratch);
/// `Fit` and `ToArg` in one: false, with `out` untouched, when the value does not fit.
bool TryToArg(lua_State* state, int index, const TypeInfo& type, Scratch& scratch, Arg* out);
/// Pushes `value` of `type`; a value travelling by address is copied (moved from when `move`) into a Lua value of
/// its own.
void PushArg(lua_State* state, const TypeInfo& type, Arg value, bool move = false);
/// The push function of a CallFrame whose context is the lua_State.
void PushToLua(CallFrame& frame, uint32_t index, const TypeInfo& type, Arg value);

// ---- run-time values (binding_dynamic.cpp) ----------------------------------------------------------------------

/// The Lua value at `index` as an any-value: nil, booleans, numbers, strings, host objects, copies of host values,
/// functions (as callbacks) and tables (as script tables); `ArgumentError` for other values.
Any ToAny(lua_State* state, int index);
void PushAny(lua_State* state, const Any& value);
/// A Lua function as a callback target (null for nil); a host callback's function gives its own target back.
Ref<CallbackTarget> ToCallbackTarget(lua_State* state, int index);
/// A callback as a Lua function: a script function comes back as itself.
void PushCallback(lua_State* state, CallbackTarget* target);
/// An event field as a Lua value with `:Add`, `:Remove` and a call that raises it; `owner` is kept alive.
void PushEvent(lua_State* state, EventBase* event, Object* owner);
/// `obj.event = value`: a function replaces the listeners, nil removes them all.
void AssignEvent(lua_State* state, EventBase& event, int index);
/// Pushes the metatable of a container and returns true, or returns false when `object` is no container.
bool PushContainerMetatable(lua_State* state, Object& object);
int FitContainer(lua_State* state, int index, const TypeInfo& type);
/// The container storage for a parameter: the given container itself, or a new one filled from a table.
Object* ToContainer(lua_State* state, int index, const TypeInfo& type, Scratch& scratch);

// ---- routines (binding_routines.cpp) ----------------------------------------------------------------------------

/// A Lua function (run as a coroutine, each yield a wait) or a routine a host method returned.
int FitRoutine(lua_State* state, int index);
Arg ToRoutine(lua_State* state, int index, const TypeInfo& type, Scratch& scratch);
/// Moves the routine at `routine` into a Lua value that a component can start later.
void PushRoutine(lua_State* state, void* routine);

// ---- objects and classes (binding_objects.cpp) -------------------------------------------------------------------

/// Pushes the one Lua value of `object` (nil for null), made on first push and kept while scripts hold it.
void PushObject(lua_State* state, Object* object);
/// Pushes a copy of the value at `value`, of value type `cls` (moved from when `move`).
void PushValue(lua_State* state, const ClassInfo& cls, void* value, bool move);
/// The object box at `index`, or null when the value is not a host object.
ObjectBox* ToObjectBox(lua_State* state, int index);
/// The value box at `index`, or null when the value is not a host value.
ValueBox* ToValueBox(lua_State* state, int index);
/// Pushes the scripts' table of a class (Host.Orrin.Battle.BattlePlayer).
void PushClass(lua_State* state, const ClassInfo& cls);
/// The class whose table is at `index`, or null.
const ClassInfo* ToClass(lua_State* state, int index);
/// Puts the global `Host` into a fresh machine.
void InstallHost(lua_State* state);
/// Empties the hook slots that still hold functions of `machine`, which is closing.
void ClearHooksOf(MachineState& machine);

/// True for scene objects and components, which only the machine's own thread may touch.
bool IsEngineObject(const ClassInfo& cls);

/// An error that already names the class and member it concerns.
class MemberError : public ArgumentError {
 public:
  using ArgumentError::ArgumentError;
};

/// Raises a script error naming the class and member: "Orrin.Battle.BattlePlayer.BeginSkill: <what>".
[[noreturn]] void RaiseMemberError(lua_State* state, const ClassInfo& cls, std::string_view member,
                                   std::string_view what);

// ---- calls (binding_calls.cpp) -----------------------------------------------------------------------------------

/// Calls the best fitting of `overloads` with the Lua arguments from `first` to the top; `self` is the object or
/// value (unset for statics). Returns the number of results pushed.
int CallOverloads(lua_State* state, const ClassInfo& cls, std::span<const MethodInfo* const> overloads, Arg self,
                  int first);
/// Pushes a Lua function that calls the overloads of one name: methods (self first) or statics.
void PushMethodGroup(lua_State* state, const ClassInfo& cls, std::span<const MethodInfo* const> overloads,
                     bool instance);

}  // namespace Orrin::Bridge::Detail
