#pragma once
// LuaMachine: one Lua 5.3 state with the standard libraries, and the host's way into it.
//
//   LuaMachine machine;
//   machine.AddLoader([&](const std::string& module) { return chunks.Take(module); });
//   machine.Run("require \"init\"", "chunk");
//   LuaRef update = machine.Global("Update");
//   ...each frame: update.Call(delta); machine.Tick();
//
// Every machine has the global `Host`, through which scripts reach the reflected classes:
//
//   local Battle = Host.Orrin.Battle                 -- namespaces; a class with no namespace is Host.Name
//   local core = Host.Orrin.Common.RandomCore(42)    -- calling a class constructs it
//   player:BeginSkill(1, {7, 8}, "skills/slash")     -- methods by ":", statics, fields and properties by "."
//   Host.SetHook("Orrin.Script.Utility", "SHA1", f)  -- f replaces the method; instance methods get self first,
//   Host.ClearHook("Orrin.Script.Utility", "SHA1")   -- and a constructor's hook ("new") runs after it
//
// Overloads are chosen by argument count (defaults filled in), then by fit: an exact Lua type first (integer and
// float apart, the nearest class), then a conversion (3.0 fits an integer, an integer a float, nil an empty text).
// Out parameters come back as extra results, in-out ones are passed and come back. Texts and `Bytes` are strings,
// null is nil, values (vectors, colours) are copies, enumerations are integers, containers are live (`list[0]`,
// `#list`, `pairs`) and a table converts to one, a function converts to any callback and to a routine. One host
// object is one Lua value, of its most derived class. Events have `:Add`, `:Remove` and a call that raises them; a
// callback or event field can be assigned, called and set to nil. A wrong name or an argument that does not fit
// is a script error naming the class, the member and what was expected.
//
// Every entry into Lua takes the script lock. A script error reaches the host as `ScriptError` with its traceback; a
// host exception thrown inside a call from Lua reaches the script as an error with the exception's message. There may
// be several machines; each has the thread that made it as its own thread. Calls from another thread run on a Lua
// thread of their own, so they never disturb a stack that is in the middle of a call.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"

namespace Orrin::Bridge {

class LuaMachine {
 public:
  /// Where `print` writes one line: its arguments as `tostring` gives them, joined by tabs.
  using PrintSink = std::function<void(std::string_view line)>;
  /// A module loader for `require`: the chunk's bytes for a module name, or nothing to let the next loader try.
  using Loader = std::function<std::optional<std::string>(const std::string& module)>;

  /// Opens a state with the standard libraries; `print` goes to the log until redirected.
  LuaMachine();
  /// Closes the state. References that outlive it become unusable (using them throws `StateError`).
  ~LuaMachine();
  LuaMachine(const LuaMachine&) = delete;
  LuaMachine& operator=(const LuaMachine&) = delete;

  /// Compiles and runs `text`, returning what it returns. `chunkName` appears in messages and tracebacks; a
  /// non-nil `environment` table takes the place of the globals for the chunk.
  LuaResults Run(std::string_view text, std::string_view chunkName = "chunk", const LuaRef& environment = {});
  /// Compiles `text` into a function without running it; a syntax error throws `ScriptError`.
  LuaRef Compile(std::string_view text, std::string_view chunkName = "chunk", const LuaRef& environment = {});

  /// Adds a loader that `require` consults, after those added before it and ahead of Lua's file searchers. A module
  /// it returns is compiled with the module's name as chunk name.
  void AddLoader(Loader loader);

  /// The globals table.
  LuaRef Globals();
  /// A global, honouring a metatable on the globals; nil when unset.
  LuaRef Global(std::string_view name);
  template <class V>
  void SetGlobal(std::string_view name, const V& value) {
    Globals().Set(name, value);
  }

  /// A new empty table.
  LuaRef NewTable();
  /// A Lua function that calls `function`.
  LuaRef Function(HostFunction function);

  /// Frees the references dropped since the last tick where they could not be freed at once. Once per frame.
  void Tick();

  /// Sends `print` to `sink` (an empty one restores the log).
  void SetPrint(PrintSink sink);

  /// Runs `body` with raw access to the stack, under the script lock; the stack is put back afterwards.
  template <class F>
  decltype(auto) WithStack(F&& body) {
    Detail::Entry entry(state_);
    return body(entry.Stack());
  }

  /// The main Lua thread, for host code that needs Lua's own API.
  lua_State* State() const;

 private:
  std::shared_ptr<Detail::MachineState> state_;
  std::shared_ptr<std::vector<Loader>> loaders_;
};

/// A Lua coroutine driven by the host: each `Resume` runs it to its next `coroutine.yield` or to its end.
class LuaCoroutine {
 public:
  /// A coroutine that will run `function`, on the function's machine.
  explicit LuaCoroutine(const LuaRef& function);

  /// Runs until the next yield (true: it can be resumed again) or the end (false). The values it yielded or
  /// returned are in `Results()`. A script error throws `ScriptError` with the coroutine's traceback and ends it.
  template <class... A>
  bool Resume(const A&... arguments) {
    Detail::Entry entry(thread_.MachineOf());
    [[maybe_unused]] LuaStack stack = Prepare(entry);
    (Convert<std::decay_t<A>>::Push(stack, arguments), ...);
    return Continue(entry, static_cast<int>(sizeof...(A)));
  }

  /// False once the function has returned or failed.
  bool IsAlive() const { return alive_; }
  const LuaResults& Results() const { return results_; }
  /// The Lua thread.
  const LuaRef& Thread() const { return thread_; }

 private:
  LuaStack Prepare(Detail::Entry& entry);
  bool Continue(Detail::Entry& entry, int argumentCount);

  LuaRef thread_;
  LuaResults results_;
  bool alive_ = true;
  bool started_ = false;
};

}  // namespace Orrin::Bridge
