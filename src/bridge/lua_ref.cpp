/*
 * Runs host calls into Lua and keeps Lua values alive for the host in registry slots. An entry
 * picks a Lua thread, notes its stack height and runs calls in protected mode above it; its
 * destructor cuts the stack back to that height, so a failed call needs no cleanup of its own. A
 * slot is taken in `FromStack`, read in `Push` and given back through `Release`, which queues it
 * for `FreeReleased` when the script lock is not held.
 */
#include "bridge/lua_ref.h"

#include <lauxlib.h>
#include <lua.h>

#include <exception>
#include <mutex>

#include "bridge/host_call.h"
#include "bridge/script_error.h"

namespace Orrin::Bridge {

namespace Detail {

namespace {

thread_local lua_State* tRunning = nullptr;

/// Room an entry makes on its stack before anyone pushes; calls with more arguments reserve more themselves.
constexpr int kEntryStackRoom = 8;

/// The message handler of every protected call from the host: keeps the traceback aside, so that the error value
/// stays the script's own message.
int KeepTraceback(lua_State* state) {
  // An error value can be a table or nil, so it is turned into text in place, honouring
  // `__tostring`; `Call` then finds a string.
  if (lua_type(state, 1) != LUA_TSTRING) {
    luaL_tolstring(state, 1, nullptr);
    lua_replace(state, 1);
  }
  // Level 1 leaves this handler itself out of the traceback.
  luaL_traceback(state, state, nullptr, 1);
  StateOf(state).lastTraceback = lua_tostring(state, -1);
  lua_pop(state, 1);
  return 1;
}

}  // namespace

void MachineState::Release(int reference) {
  if (reference == LUA_NOREF || reference == LUA_REFNIL) return;
  if (ScriptLock::IsHeldByThisThread()) {
    // Held on this thread, so no other thread can be closing the machine or using the spawner's stack.
    if (spawner) luaL_unref(spawner, LUA_REGISTRYINDEX, reference);
    return;
  }
  // Without the script lock the registry must not be touched, so the slot number waits in a queue
  // that has its own mutex.
  std::lock_guard guard(releasedMutex);
  released.push_back(reference);
}

// Takes only the queue's mutex, so the caller must hold the script lock while the spawner's stack
// is used.
void MachineState::FreeReleased() {
  std::vector<int> slots;
  {
    std::lock_guard guard(releasedMutex);
    slots.swap(released);
  }
  if (!spawner) return;
  for (int slot : slots) luaL_unref(spawner, LUA_REGISTRYINDEX, slot);
}

// Lua copies the main thread's extra space into each new thread, so this works from a coroutine
// too.
MachineState& StateOf(lua_State* state) { return **static_cast<MachineState**>(lua_getextraspace(state)); }

lua_State* RunningThread() { return tRunning; }

// Scopes nest: the saved value brings back the outer call's thread when an inner one ends.
RunningScope::RunningScope(lua_State* state) : saved_(tRunning) { tRunning = state; }
RunningScope::~RunningScope() { tRunning = saved_; }

void RaiseHostError(lua_State* state, const std::string& message, bool positioned) {
  if (positioned) luaL_where(state, 1);
  lua_pushlstring(state, message.data(), message.size());
  if (positioned) lua_concat(state, 2);
  lua_error(state);
  std::terminate();  // lua_error does not return
}

void ThrowMismatch(LuaStack& stack, int index, std::string_view expected) {
  std::string message = "expected ";
  message += expected;
  message += ", got ";
  message += LuaTypeName(stack.TypeAt(index));
  throw ArgumentError(message);
}

Entry::Entry(const std::shared_ptr<MachineState>& machine) : machine_(machine) {
  if (!machine_->state) throw StateError("the script machine is closed");
  lua_State* running = RunningThread();
  // The running thread may belong to another machine, whose stack is of no use here.
  if (running && &StateOf(running) == machine_.get()) {
    state_ = running;
  } else if (std::this_thread::get_id() == machine_->owner) {
    state_ = machine_->state;
  } else {
    // The registry slot keeps the new thread from being collected while the entry uses it;
    // `luaL_ref` also pops it from the spawner's stack.
    state_ = lua_newthread(machine_->spawner);
    ownThread_ = luaL_ref(machine_->spawner, LUA_REGISTRYINDEX);
  }
  stack_ = LuaStack(state_);
  base_ = lua_gettop(state_);
  stack_.Reserve(kEntryStackRoom);
}

Entry::~Entry() {
  lua_settop(state_, base_);
  if (ownThread_ != -1) luaL_unref(machine_->spawner, LUA_REGISTRYINDEX, ownThread_);
}

void Entry::Push(const LuaRef& value) { value.Push(stack_); }

int Entry::Call(int argumentCount, int resultCount) {
  // With the function at 3 and two arguments the top is 5, so this gives 3. The handler goes in at
  // 3 and moves the function to 4; removing it after the call brings the first result back to 3.
  int function = lua_gettop(state_) - argumentCount;
  lua_pushcfunction(state_, KeepTraceback);
  lua_insert(state_, function);
  int status = lua_pcall(state_, argumentCount, resultCount < 0 ? LUA_MULTRET : resultCount, function);
  lua_remove(state_, function);
  if (status != LUA_OK) {
    std::string message = lua_type(state_, -1) == LUA_TSTRING ? lua_tostring(state_, -1) : "(error object)";
    std::string traceback;
    // Swapping empties the stored traceback, so a later error cannot show this one.
    traceback.swap(machine_->lastTraceback);
    if (status == LUA_ERRMEM) message = "not enough memory";
    throw ScriptError(std::move(message), std::move(traceback));
  }
  return function;
}

}  // namespace Detail

LuaRef LuaRef::FromStack(LuaStack& stack, int index) {
  lua_State* state = stack.State();
  int type = lua_type(state, index);
  if (type == LUA_TNIL || type == LUA_TNONE) return {};
  Detail::MachineState& machine = Detail::StateOf(state);
  const void* identity = nullptr;
  if (type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA || type == LUA_TTHREAD ||
      type == LUA_TLIGHTUSERDATA) {
    identity = lua_topointer(state, index);
  }
  // `luaL_ref` pops what it stores, so a copy is pushed and the caller's stack keeps its height.
  lua_pushvalue(state, index);
  int reference = luaL_ref(state, LUA_REGISTRYINDEX);
  LuaRef ref;
  // The slot shares the machine's state; `machine.machine` owns it, through the LuaMachine's shared pointer.
  ref.slot_ = std::make_shared<Detail::RefSlot>(machine.self.lock(), reference, identity, static_cast<LuaType>(type));
  return ref;
}

void LuaRef::Push(LuaStack& stack) const {
  if (!slot_) {
    stack.PushNil();
    return;
  }
  if (&Detail::StateOf(stack.State()) != slot_->machine.get()) throw ArgumentError("a script value of another machine");
  lua_rawgeti(stack.State(), LUA_REGISTRYINDEX, slot_->reference);
}

int64_t LuaRef::Length() const {
  Detail::Entry entry(MachineOf());
  entry.Push(*this);
  return entry.Stack().Length(-1);
}

std::string LuaRef::ToDisplay() const {
  if (!slot_) return "nil";
  Detail::Entry entry(slot_->machine);
  entry.Push(*this);
  return entry.Stack().ToDisplay(-1);
}

bool LuaRef::operator==(const LuaRef& other) const {
  if (slot_ == other.slot_) return true;
  if (!slot_ || !other.slot_ || slot_->machine != other.slot_->machine || slot_->type != other.slot_->type) {
    return false;
  }
  // Strings, numbers and booleans have no identity and are compared inside Lua, where 1 and 1.0
  // are raw equal.
  if (slot_->identity || other.slot_->identity) return slot_->identity == other.slot_->identity;
  Detail::Entry entry(slot_->machine);
  entry.Push(*this);
  entry.Push(other);
  return entry.Stack().RawEqual(-1, -2);
}

const std::shared_ptr<Detail::MachineState>& LuaRef::MachineOf() const {
  if (!slot_) throw NullReferenceError("use of a nil script value");
  return slot_->machine;
}

}  // namespace Orrin::Bridge
