/*
 * Opens a Lua state for the host, loads and runs source text in it, and drives Lua coroutines from
 * C++. Calls that work with scripts open an Entry on the shared machine state, use its Lua stack
 * and hand values back as LuaRefs. Set-up order matters: the libraries come first, then the host's
 * own functions, then the safeguard chunk that wraps what the libraries defined, and last the
 * module searcher. A coroutine runs on its own Lua thread, and each resume goes through Prepare
 * and then Continue on the same Entry. Failed loads and failed coroutines surface as ScriptError.
 */
#include "bridge/lua_machine.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdio>

#include "bridge/binding.h"
#include "bridge/host_call.h"
#include "core/log.h"

namespace Orrin::Bridge {

namespace {

/// Only source text is loaded, by the host and by scripts alike: malformed precompiled chunks can crash Lua itself.
constexpr const char* kTextOnly = "t";

/// What keeps scripts from corrupting the host's memory: their own `load`, `loadfile` and `dofile` take source text
/// only, and the debug library cannot reach into the host's C functions, their upvalues and stack slots, the
/// registry, or protected metatables. What it offers on Lua functions and values is unchanged.
constexpr std::string_view kSafeguards = R"(
local load, loadfile, select, error, type, getmetatable = load, loadfile, select, error, type, getmetatable
function _G.load(chunk, name, mode, ...)
  if select('#', ...) > 0 then return load(chunk, name, 't', ...) end
  return load(chunk, name, 't')
end
function _G.loadfile(file, mode, ...)
  if select('#', ...) > 0 then return loadfile(file, 't', ...) end
  return loadfile(file, 't')
end
function _G.dofile(file)
  local chunk, message = loadfile(file, 't')
  if not chunk then error(message, 2) end
  return chunk()
end

local debug = debug
local getinfo, rawgetmetatable, rawsetmetatable = debug.getinfo, debug.getmetatable, debug.setmetatable
local getupvalue, setupvalue, upvalueid, upvaluejoin, setlocal =
  debug.getupvalue, debug.setupvalue, debug.upvalueid, debug.upvaluejoin, debug.setlocal
local function luaFunction(f, argument)
  if type(f) ~= 'function' or getinfo(f, 'S').what == 'C' then
    error('bad argument #' .. argument .. ' (a Lua function expected)', 3)
  end
end
debug.getregistry = nil
function debug.getmetatable(value) return getmetatable(value) end
function debug.setmetatable(value, metatable)
  if type(value) == 'userdata' or getmetatable(value) ~= rawgetmetatable(value) then
    error('cannot change a protected metatable', 2)
  end
  return rawsetmetatable(value, metatable)
end
function debug.getupvalue(f, n) luaFunction(f, 1) return getupvalue(f, n) end
function debug.setupvalue(f, n, value) luaFunction(f, 1) return setupvalue(f, n, value) end
function debug.upvalueid(f, n) luaFunction(f, 1) return upvalueid(f, n) end
function debug.upvaluejoin(f1, n1, f2, n2) luaFunction(f1, 1) luaFunction(f2, 3) return upvaluejoin(f1, n1, f2, n2) end
function debug.setlocal(...)
  if type(...) == 'thread' then
    local thread, level, n, value = ...
    local frame = getinfo(thread, level, 'S')
    if frame and frame.what == 'C' then error('cannot change a local of a C function', 2) end
    return setlocal(thread, level, n, value)
  end
  local level, n, value = ...
  if type(level) ~= 'number' then return setlocal(...) end
  local frame = getinfo(level + 1, 'S')
  if frame and frame.what == 'C' then error('cannot change a local of a C function', 2) end
  return setlocal(level + 1, n, value)
end
)";

// Joins its arguments with tabs, so print(1, "a") gives "1\ta", and passes the line to the
// machine's sink, or to the log when none is set.
int Print(lua_State* state) {
  int count = lua_gettop(state);
  std::string line;
  for (int index = 1; index <= count; ++index) {
    if (index > 1) line += '\t';
    size_t length = 0;
    // luaL_tolstring honours __tostring and pushes the string it makes. The text has to be copied
    // before the pop, because after it Lua may collect the string.
    const char* text = luaL_tolstring(state, index, &length);
    line.append(text, length);
    lua_pop(state, 1);
  }
  Detail::MachineState& machine = Detail::StateOf(state);
  if (machine.print) {
    auto sink = machine.print;  // the sink may replace itself
    // The sink is host code, so it runs inside HostCall, which turns its exceptions into Lua
    // errors for the script that printed.
    return Detail::HostCall(state, [&] {
      sink(line);
      return 0;
    });
  }
  LogInfo(line);
  return 0;
}

// Does not return. The message is copied from the top of the stack, and the traceback is empty
// because a chunk that failed to load has not run.
void ThrowLoadError(lua_State* state, int status) {
  std::string message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "cannot load the chunk";
  if (status == LUA_ERRMEM) message = "not enough memory";
  throw ScriptError(std::move(message), "");
}

/// Loads `text` as a function onto the stack, with `environment` as its globals when given.
void LoadChunk(Detail::Entry& entry, std::string_view text, std::string_view chunkName, const LuaRef& environment) {
  lua_State* state = entry.Stack().State();
  // Lua expects a terminated C string, which a string_view does not promise.
  std::string name(chunkName);
  int status = luaL_loadbufferx(state, text.data(), text.size(), name.c_str(), kTextOnly);
  if (status != LUA_OK) ThrowLoadError(state, status);
  if (environment) {
    entry.Push(environment);
    // lua_setupvalue pops the environment, so the function is back on top, where Run and Compile
    // expect it. Without an environment the chunk keeps the machine's globals.
    lua_setupvalue(state, -2, 1);  // a main chunk's first upvalue is its _ENV
  }
}

}  // namespace

LuaMachine::LuaMachine()
    : state_(std::make_shared<Detail::MachineState>()), loaders_(std::make_shared<std::vector<Loader>>()) {
  lua_State* state = luaL_newstate();
  if (!state) throw StateError("cannot open a script machine: not enough memory");
  state_->self = state_;
  state_->state = state;
  // The thread that constructs the machine is recorded as its owner.
  state_->owner = std::this_thread::get_id();
  *static_cast<Detail::MachineState**>(lua_getextraspace(state)) = state_.get();

  Detail::ScriptLockGuard lock;
  luaL_openlibs(state);
  // Lua copies the main thread's extra space into each new thread, so the machine pointer has to
  // be stored before this one is created.
  state_->spawner = lua_newthread(state);
  // state_ holds only a bare pointer to the spawner; this registry entry is what keeps the thread
  // from being collected.
  lua_setfield(state, LUA_REGISTRYINDEX, "Orrin.Spawner");
  // Has to follow luaL_openlibs, which would otherwise put the standard print back.
  lua_pushcfunction(state, Print);
  lua_setglobal(state, "print");
  Detail::InstallHost(state);
  // The chunk captures load, loadfile and the debug functions as locals, so the libraries must
  // already be open. It has to run before any other script can keep the unwrapped functions.
  if (luaL_loadbufferx(state, kSafeguards.data(), kSafeguards.size(), "=host", kTextOnly) != LUA_OK ||
      lua_pcall(state, 0, 0, 0) != LUA_OK) {
    // A constructor that throws gets no destructor call, so the state has to be closed here.
    lua_close(state);
    throw StateError("cannot set up the script machine");
  }

  // One searcher serves every added loader, right after the preload table and ahead of the file searchers.
  lua_getglobal(state, "table");
  // The next lines build the call table.insert(package.searchers, 2, searcher). lua_remove drops
  // `package` from beneath `searchers`, so the arguments lie directly above the function.
  lua_getfield(state, -1, "insert");
  lua_getglobal(state, "package");
  lua_getfield(state, -1, "searchers");
  lua_remove(state, -2);
  lua_pushinteger(state, 2);
  LuaStack stack(state);
  // The searcher shares the loader list, so loaders added later are seen without installing it
  // again.
  stack.PushFunction([loaders = loaders_](LuaStack& stack) -> int {
    lua_State* state = stack.State();
    std::string module(stack.ToString(1).value_or(""));
    // By index: a loader may add loaders.
    for (size_t index = 0; index < loaders->size(); ++index) {
      // Copied because a loader that adds another may reallocate the vector, which would destroy
      // the function while it runs.
      Loader loader = (*loaders)[index];
      std::optional<std::string> chunk = loader(module);
      // An empty optional passes the module on to the next loader; the first to return text wins.
      if (!chunk) continue;
      // The "@" makes Lua treat the name as a file name, so an error in module ui.menu reads
      // "ui.menu:3: ...".
      std::string chunkName = "@" + module;
      if (luaL_loadbufferx(state, chunk->data(), chunk->size(), chunkName.c_str(), kTextOnly) != LUA_OK) {
        // Text that does not compile ends the search with an error; later loaders are not tried
        // for that module.
        throw ScriptError("error loading module '" + module + "':\n\t" + lua_tostring(state, -1), "");
      }
      // The compiled chunk lies just below this string. `require` calls the chunk with the module
      // name and this extra value.
      stack.PushString(module);
      return 2;
    }
    // A string instead of a function means not found; `require` adds it to its message if every
    // searcher fails.
    stack.PushString("\n\tno host chunk '" + module + "'");
    return 1;
  });
  lua_call(state, 3, 0);
  // lua_call consumed the function and its three arguments, which leaves only the `table` library
  // to pop.
  lua_pop(state, 1);
}

LuaMachine::~LuaMachine() {
  Detail::ScriptLockGuard lock;
  // A hook of a closed machine could only fail: the methods run their own bodies again.
  Detail::ClearHooksOf(*state_);
  lua_State* state = state_->state;
  // References that outlive the machine see it closed; those freed while it closes are simply forgotten.
  state_->state = nullptr;
  state_->spawner = nullptr;
  // Closing runs the remaining finalizers, which is why the pointers are cleared first and the
  // release list is emptied only afterwards.
  lua_close(state);
  std::lock_guard guard(state_->releasedMutex);
  state_->released.clear();
}

// Compiles and calls in one Entry. A chunk ending in `return 7, 8` gives two references, and one
// that returns nothing gives an empty list.
LuaResults LuaMachine::Run(std::string_view text, std::string_view chunkName, const LuaRef& environment) {
  Detail::Entry entry(state_);
  LoadChunk(entry, text, chunkName, environment);
  LuaStack& stack = entry.Stack();
  // The -1 asks for all results; the call returns the stack index of the first, and the loop reads
  // from there to the top.
  int first = entry.Call(0, -1);
  LuaResults results;
  for (int index = first; index <= stack.Top(); ++index) results.push_back(LuaRef::FromStack(stack, index));
  return results;
}

// Loads without running. The environment is bound now, so later calls of the function use it.
LuaRef LuaMachine::Compile(std::string_view text, std::string_view chunkName, const LuaRef& environment) {
  Detail::Entry entry(state_);
  LoadChunk(entry, text, chunkName, environment);
  return LuaRef::FromStack(entry.Stack(), -1);
}

// Loaders are asked in the order they were added. A module that `require` has already cached is
// not looked up again.
void LuaMachine::AddLoader(Loader loader) {
  Detail::ScriptLockGuard lock;
  loaders_->push_back(std::move(loader));
}

LuaRef LuaMachine::Globals() {
  Detail::Entry entry(state_);
  entry.Stack().PushGlobals();
  return LuaRef::FromStack(entry.Stack(), -1);
}

LuaRef LuaMachine::Global(std::string_view name) { return Globals().Get(name); }

LuaRef LuaMachine::NewTable() {
  Detail::Entry entry(state_);
  entry.Stack().NewTable();
  return LuaRef::FromStack(entry.Stack(), -1);
}

LuaRef LuaMachine::Function(HostFunction function) {
  Detail::Entry entry(state_);
  entry.Stack().PushFunction(std::move(function));
  return LuaRef::FromStack(entry.Stack(), -1);
}

void LuaMachine::Tick() {
  Detail::ScriptLockGuard lock;
  state_->FreeReleased();
}

// An empty sink sends print back to the log.
void LuaMachine::SetPrint(PrintSink sink) {
  Detail::ScriptLockGuard lock;
  state_->print = std::move(sink);
}

lua_State* LuaMachine::State() const { return state_->state; }

// ---- LuaCoroutine ------------------------------------------------------------------------------------------------

LuaCoroutine::LuaCoroutine(const LuaRef& function) {
  Detail::Entry entry(function.MachineOf());
  lua_State* state = entry.Stack().State();
  lua_State* thread = lua_newthread(state);
  entry.Push(function);
  // Moves the function to the new thread's stack, where the first resume finds it, and leaves the
  // thread on top here for the reference below.
  lua_xmove(state, thread, 1);
  // This reference keeps the thread from being collected between resumes.
  thread_ = LuaRef::FromStack(entry.Stack(), -1);
}

// Leaves the thread on top of the entry's stack, where Continue looks for it, and returns the
// thread's own stack for the arguments. Whatever runs in between must leave the entry's stack as
// it was.
LuaStack LuaCoroutine::Prepare(Detail::Entry& entry) {
  if (!alive_) throw StateError("cannot resume a coroutine that has ended");
  entry.Push(thread_);
  lua_State* thread = lua_tothread(entry.Stack().State(), -1);
  // Before the first resume the stack holds the function to start, so it must not be cleared then.
  if (started_) lua_settop(thread, 0);  // drop what the last yield passed out
  LuaStack stack(thread);
  stack.Reserve(LUA_MINSTACK);
  return stack;
}

// Returns true after a yield and false after a normal end; both leave their values in results_. An
// error throws instead.
bool LuaCoroutine::Continue(Detail::Entry& entry, int argumentCount) {
  lua_State* from = entry.Stack().State();
  lua_State* thread = lua_tothread(from, -1);
  started_ = true;
  // Cleared before resuming, so a failed run does not leave the previous yield's values behind.
  results_.clear();
  int status = lua_resume(thread, from, argumentCount);
  LuaStack stack(thread);
  if (status != LUA_OK && status != LUA_YIELD) {
    alive_ = false;
    std::string message = lua_type(thread, -1) == LUA_TSTRING ? lua_tostring(thread, -1) : "(error object)";
    if (status == LUA_ERRMEM) message = "not enough memory";
    // A failed coroutine's stack is not unwound, so the traceback still shows where it stopped. It
    // is built on `from`, and both strings are copied before the thread is cleared.
    luaL_traceback(from, thread, nullptr, 0);
    std::string traceback = lua_tostring(from, -1);
    lua_settop(thread, 0);
    throw ScriptError(std::move(message), std::move(traceback));
  }
  // After a yield or a return the thread's stack holds just the values passed out, so
  // coroutine.yield(1, 2) gives two results, at indexes 1 and 2.
  for (int index = 1; index <= lua_gettop(thread); ++index) results_.push_back(LuaRef::FromStack(stack, index));
  if (status == LUA_OK) {
    // Marks the end, so that the next Prepare throws instead of resuming a finished thread.
    alive_ = false;
    lua_settop(thread, 0);
  }
  return alive_;
}

}  // namespace Orrin::Bridge
