#pragma once
// The state that a machine shares with its references and calls. For the bridge's own files; host code uses
// LuaMachine, LuaRef and LuaStack.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/script_lock.h"

struct lua_State;

namespace Orrin {
class ClassInfo;
}

namespace Orrin::Bridge {

class LuaMachine;

namespace Detail {

/// The script lock for a scope (core/script_lock.h): every entry into Lua takes it.
using ScriptLockGuard = ScriptLock::Guard;

struct MachineState {
  /// The main Lua thread; null once the machine is closed.
  lua_State* state = nullptr;
  /// A Lua thread that never runs: new threads for calls from other OS threads are made on its stack, so that they
  /// never touch a stack that is in the middle of a call.
  lua_State* spawner = nullptr;
  std::thread::id owner;
  /// The state itself, for references made from a stack.
  std::weak_ptr<MachineState> self;
  std::function<void(std::string_view)> print;
  /// The traceback of the last error caught by a host call's message handler.
  std::string lastTraceback;
  /// Every (class, method) that a script of this machine hooked, so that closing it empties the slots it filled.
  std::vector<std::pair<const ClassInfo*, std::string>> hooked;

  /// Registry slots of references dropped where they could not be freed at once; the next `Tick` frees them.
  std::mutex releasedMutex;
  std::vector<int> released;

  /// Frees the registry slot `reference` now when this thread holds the script lock, else at the next tick.
  void Release(int reference);
  /// Frees every slot queued by `Release`. The caller holds the script lock.
  void FreeReleased();
};

/// The machine state a Lua thread belongs to.
MachineState& StateOf(lua_State* state);

/// The innermost Lua thread that is running a host call on this OS thread, or null.
lua_State* RunningThread();

/// Marks `state` as the running Lua thread of this OS thread for the scope; calls into Lua made meanwhile run on it.
class RunningScope {
 public:
  explicit RunningScope(lua_State* state);
  ~RunningScope();
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  lua_State* saved_;
};

}  // namespace Detail
}  // namespace Orrin::Bridge
