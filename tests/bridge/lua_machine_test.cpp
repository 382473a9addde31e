/*
 * Exercises an embedded Lua state from the host side: text goes in through Run or Compile, and
 * values come back as results or references that As and Call convert to C++ types. Each test
 * builds its own LuaMachine, so globals do not carry over from one to the next. Errors are
 * followed in both directions, from script to host and from host functions into pcall and
 * coroutines. The threaded tests depend on Tick, called on the thread that made the machine, to
 * release references dropped elsewhere.
 */
#include "bridge/lua_machine.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "bridge/script_error.h"

namespace Orrin::Bridge {
namespace {

/// The message of the ScriptError that `body` throws.
template <class F>
ScriptError ErrorOf(F&& body) {
  try {
    body();
  } catch (const ScriptError& error) {
    return error;
  }
  // Records the failure but lets the test go on with an empty error, so the caller's checks on the
  // message fail as well. An exception of another type is not caught here and reaches the test.
  ADD_FAILURE() << "no script error";
  return ScriptError("", "");
}

TEST(LuaMachine, RunsTextAndReturnsItsValues) {
  LuaMachine machine;
  LuaResults results = machine.Run("x = 40 return x + 2, 'two', nil, 1.5", "sums");
  // The nil in third place keeps its slot, so the values after it are not cut off.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].As<int64_t>(), 42);
  EXPECT_EQ(results[1].As<std::string>(), "two");
  EXPECT_TRUE(results[2].IsNil());
  EXPECT_EQ(results[3].As<double>(), 1.5);
  EXPECT_EQ(machine.Global("x").As<int>(), 40);
}

TEST(LuaMachine, EnvironmentTableTakesThePlaceOfTheGlobals) {
  LuaMachine machine;
  LuaRef environment = machine.NewTable();
  environment.Set("base", 5);
  // The table serves reads and writes alike: base is found in it, and the assignment to result
  // lands in it and not in the globals.
  machine.Run("result = base * 2", "sandbox", environment);
  EXPECT_EQ(environment.Get("result").As<int>(), 10);
  EXPECT_TRUE(machine.Global("result").IsNil());
}

TEST(LuaMachine, CompileDoesNotRun) {
  LuaMachine machine;
  LuaRef chunk = machine.Compile("ran = true return 7", "later");
  EXPECT_TRUE(chunk.IsFunction());
  EXPECT_TRUE(machine.Global("ran").IsNil());
  EXPECT_EQ(chunk.Call<int>(), 7);
  EXPECT_TRUE(machine.Global("ran").As<bool>());
}

TEST(LuaMachine, ScriptErrorsCarryPositionAndTraceback) {
  LuaMachine machine;
  ScriptError runtime = ErrorOf([&] { machine.Run("local function inner() error('boom') end\ninner()", "@battle"); });
  EXPECT_EQ(runtime.Message(), "battle:1: boom");
  EXPECT_NE(runtime.Traceback().find("stack traceback:"), std::string::npos);
  EXPECT_NE(runtime.Traceback().find("inner"), std::string::npos);

  ScriptError syntax = ErrorOf([&] { machine.Compile("return +", "@broken"); });
  EXPECT_NE(syntax.Message().find("broken:1:"), std::string::npos);

  // An error value need not be a string; for a table the message still says what kind of value was
  // raised.
  ScriptError table = ErrorOf([&] { machine.Run("error({})"); });
  EXPECT_NE(table.Message().find("table"), std::string::npos);
}

TEST(LuaMachine, HostExceptionsBecomeScriptErrorsAlsoInCoroutines) {
  LuaMachine machine;
  machine.SetGlobal("fail", machine.Function([](LuaStack&) -> int { throw ArgumentError("no such skill"); }));
  LuaResults caught = machine.Run(R"(
    local ok, message = pcall(function() fail() end)
    local co = coroutine.create(function() fail() end)
    local cook, comessage = coroutine.resume(co)
    return ok, message, cook, comessage)",
                                  "@probe");
  EXPECT_FALSE(caught[0].As<bool>());
  EXPECT_EQ(caught[1].As<std::string>(), "probe:2: no such skill");
  EXPECT_FALSE(caught[2].As<bool>());
  EXPECT_EQ(caught[3].As<std::string>(), "probe:3: no such skill");

  // Uncaught, it comes back to the host as a script error; the host function's locals were unwound on the way.
  ScriptError error = ErrorOf([&] { machine.Run("fail()", "@top"); });
  EXPECT_EQ(error.Message(), "top:1: no such skill");
}

TEST(LuaMachine, ScriptErrorsPassThroughNestedHostCalls) {
  LuaMachine machine;
  machine.Run("function inner() error('deep') end", "@inner");
  // The error crosses from Lua into host code and back into Lua. The message must still begin with
  // the position in inner; relay adds none in front of it.
  machine.SetGlobal("relay", machine.Function([&](LuaStack&) -> int {
    machine.Global("inner").Call();
    return 0;
  }));
  LuaResults results = machine.Run("return pcall(relay)");
  EXPECT_FALSE(results[0].As<bool>());
  EXPECT_EQ(results[1].As<std::string>().rfind("inner:1: deep", 0), 0u);
}

TEST(LuaMachine, LoadersHandChunksToRequire) {
  LuaMachine machine;
  std::map<std::string, std::string> chunks = {{"init", "return { name = 'init', other = require 'util' }"},
                                               {"broken", "return +"}};
  std::vector<std::string> asked;
  machine.AddLoader([&](const std::string& module) -> std::optional<std::string> {
    asked.push_back(module);
    auto found = chunks.find(module);
    if (found == chunks.end()) return std::nullopt;
    // The copy has to come before the erase, which destroys the stored string.
    std::string chunk = found->second;
    chunks.erase(found);  // handed out once
    return chunk;
  });
  machine.AddLoader([](const std::string& module) -> std::optional<std::string> {
    if (module == "util") return "return 'from the second loader'";
    return std::nullopt;
  });

  LuaResults init = machine.Run("return require 'init'");
  EXPECT_EQ(init[0].Get("name").As<std::string>(), "init");
  EXPECT_EQ(init[0].Get("other").As<std::string>(), "from the second loader");
  // Loaders are asked in the order they were added, and nullopt passes the request on: the first
  // is asked for 'util' too, and the second supplies it.
  EXPECT_EQ(asked, (std::vector<std::string>{"init", "util"}));

  // Once cleared from the loaded modules, it is not found again.
  ScriptError again = ErrorOf([&] { machine.Run("package.loaded.init = nil require 'init'"); });
  EXPECT_NE(again.Message().find("no host chunk 'init'"), std::string::npos);

  // The chunk is found here but does not compile, which is reported differently from a module that
  // no loader has.
  ScriptError broken = ErrorOf([&] { machine.Run("require 'broken'"); });
  EXPECT_NE(broken.Message().find("error loading module 'broken'"), std::string::npos);
}

TEST(LuaMachine, OnlySourceTextLoads) {
  LuaMachine machine;
  // string.dump yields a compiled chunk. load refuses it in its usual way, with nil and a message
  // as results instead of an error.
  LuaResults results = machine.Run("return load(string.dump(function() return 1 end))");
  EXPECT_TRUE(results[0].IsNil());
  EXPECT_NE(results[1].As<std::string>().find("binary"), std::string::npos);
  // The mode 'b' asks for compiled chunks alone, yet the text is still loaded: the machine's own
  // rule outweighs the mode the script passes.
  EXPECT_EQ(machine.Run("return load('return ...', 'x', 'b', {})(3)")[0].As<int>(), 3);
}

TEST(LuaMachine, TheDebugLibraryKeepsOutOfHostFunctions) {
  LuaMachine machine;
  machine.SetGlobal("host", machine.Function([](LuaStack&) { return 0; }));
  // Upvalues of host functions can be neither read nor changed, and host objects keep their
  // metatables. For Host, debug.getmetatable gives the same answer as getmetatable. In setlocal(1,
  // 1, 3), level 1 is the function making the call and the second 1 its first local, x; the level
  // must go on counting from the script's function for x to become 3.
  machine.Run(R"(
    local function refused(f, ...) assert(not pcall(f, ...)) end
    assert(debug.getregistry == nil)
    refused(debug.getupvalue, host, 1)
    refused(debug.setupvalue, host, 1, 5)
    refused(debug.setmetatable, io.stdout, {})
    assert(debug.getmetatable(Host) == getmetatable(Host))
    -- Lua functions keep the whole library.
    local hidden = 1
    local function peek() return hidden end
    assert(debug.getupvalue(peek, 1) == 'hidden')
    debug.setupvalue(peek, 1, 2)
    assert(peek() == 2)
    local function changeLocal() local x = 1 debug.setlocal(1, 1, 3) return x end
    assert(changeLocal() == 3)
    assert(debug.traceback('here'):find('here', 1, true)))");
}

TEST(LuaMachine, PrintCanBeRedirected) {
  LuaMachine machine;
  std::vector<std::string> lines;
  machine.SetPrint([&](std::string_view line) { lines.emplace_back(line); });
  // The callback gets one line per print call, with tabs between the values and no line break at
  // the end; an empty print gives an empty line.
  machine.Run("print('a', 1, nil, true) print()");
  EXPECT_EQ(lines, (std::vector<std::string>{"a\t1\tnil\ttrue", ""}));
}

TEST(LuaRef, CallsWithTypedResults) {
  LuaMachine machine;
  machine.Run("function pair(a, b) return a + b, a .. '/' .. b end function none() end");
  LuaRef pair = machine.Global("pair");
  EXPECT_EQ(pair.Call<int64_t>(2, 3), 5);
  // The integer 2 reaches Lua as an integer, so the text ends in "2" and not "2.0", while the sum
  // is a float.
  auto [sum, text] = pair.Call<std::tuple<double, std::string>>(1.5, 2);
  EXPECT_EQ(sum, 3.5);
  EXPECT_EQ(text, "1.5/2");
  EXPECT_EQ(pair.Call<LuaResults>(1, 1).size(), 2u);
  EXPECT_TRUE(machine.Global("none").Call<LuaResults>().empty());
  EXPECT_EQ(machine.Global("none").Call<std::optional<int>>(), std::nullopt);

  EXPECT_THROW(pair.Call<int>("x", "y"), ScriptError);  // arithmetic on strings that are no numbers
  // 2 to the power of 40 does not fit in 32 bits, and the conversion throws instead of cutting the
  // value down.
  EXPECT_THROW(pair.Call<int32_t>(int64_t{1} << 40, 0), ArgumentError);
  EXPECT_THROW(LuaRef().Call(), NullReferenceError);
}

TEST(LuaRef, ReadsAndWritesHonourMetamethods) {
  LuaMachine machine;
  LuaRef object = machine.Run(R"(
    local written = {}
    local object = setmetatable({ own = 1 }, {
      __index = function(_, key) return 'default ' .. key end,
      __newindex = function(_, key, value) written[key] = value end,
      __len = function() return 9 end })
    return object, written)")[0];
  EXPECT_EQ(object.Get("own").As<int>(), 1);
  EXPECT_EQ(object["missing"].As<std::string>(), "default missing");
  // __newindex stores the value in the other table, so object still has no speed of its own and
  // the next read falls back to __index.
  object.Set("speed", 2.5);
  EXPECT_TRUE(object.Get("speed").As<std::string>() == "default speed");
  EXPECT_EQ(object.Length(), 9);
  EXPECT_THROW(object.Get("own").As<std::string>(), ArgumentError);
}

TEST(LuaStack, TriedTableAccessReportsAMetamethodsErrorAndKeepsTheStackShape) {
  LuaMachine machine;
  machine.Run(R"(
    plain = { one = 1 }
    kind = setmetatable({}, { __index = function(_, key) return key .. '!' end })
    hostile = setmetatable({}, { __index = function() error('no reads') end, __newindex = function() error('no writes') end }))");
  machine.WithStack([](LuaStack& stack) {
    const int base = stack.Top();
    for (const char* name : {"plain", "kind", "hostile"}) {
      stack.PushGlobals();
      stack.GetField(-1, name);
      // A fixed index is needed because -1 would mean the key or value as soon as one is pushed.
      const int table = stack.Absolute(-1);
      stack.PushString("one");
      // The key is replaced by the value read, or by nil when the metamethod raises, so the stack
      // has one entry above the table either way. The setters take their key and value off on
      // failure too.
      const bool read = stack.TryGetTable(table);
      EXPECT_EQ(stack.Top(), table + 1) << name;
      const std::string value = stack.ToDisplay(-1);
      stack.Pop();
      stack.PushString("two");
      stack.PushInteger(2);
      const bool written = stack.TrySetTable(table);
      EXPECT_EQ(stack.Top(), table) << name;
      stack.PushInteger(3);
      const bool field = stack.TrySetField(table, "three");
      EXPECT_EQ(stack.Top(), table) << name;
      if (std::string(name) == "hostile") {
        EXPECT_FALSE(read || written || field);
        EXPECT_EQ(value, "nil");
      } else {
        EXPECT_TRUE(read && written && field) << name;
        EXPECT_EQ(value, std::string(name) == "plain" ? "1" : "one!");
      }
      stack.SetTop(base);
    }
  });
  // kind has no __newindex, so its writes are stored directly: 2 + 3 + 2 + 3 = 10.
  EXPECT_EQ(machine.Run("return plain.two + plain.three + kind.two + kind.three")[0].As<int>(), 10);
}

TEST(LuaRef, EqualityIsLuaIdentity) {
  LuaMachine machine;
  machine.Run("function f() end t = {}");
  EXPECT_EQ(machine.Global("f"), machine.Global("f"));
  EXPECT_FALSE(machine.Global("f") == machine.Global("t"));
  // Strings compare by content, even when they come from separate runs.
  EXPECT_EQ(machine.Run("return 'same'")[0], machine.Run("return 'same'")[0]);
  EXPECT_EQ(LuaRef(), machine.Global("unset"));
  LuaMachine other;
  other.Run("function f() end");
  EXPECT_FALSE(machine.Global("f") == other.Global("f"));
  // A reference belongs to its machine and cannot be passed as an argument in another.
  EXPECT_THROW(machine.Global("f").Call(other.Global("f")), ArgumentError);
}

/// Holds a script function, as host objects do, and lets the script replace it while it runs.
struct Holder {
  LuaRef callback;
};

TEST(LuaRef, ReleasedByItsHolderDuringItsOwnCall) {
  LuaMachine machine;
  Holder holder;
  machine.SetGlobal("replace", machine.Function([&](LuaStack&) -> int {
    holder.callback = LuaRef();
    return 0;
  }));
  // replace empties the holder's reference in the middle of the call, and the collection follows
  // at once. The call must keep the function alive by itself, or nothing would be left to compute
  // 21 * 2.
  holder.callback = machine.Run("return function(x) replace() collectgarbage() return x * 2 end")[0];
  EXPECT_EQ(holder.callback.Call<int>(21), 42);
  EXPECT_TRUE(holder.callback.IsNil());
}

TEST(LuaRefThreaded, DroppedOnAnotherThreadAndFreedByTick) {
  LuaMachine machine;
  // The values of this table are weak, so it tells whether the table is alive without keeping it
  // so.
  machine.Run("watch = setmetatable({}, { __mode = 'v' })");
  LuaRef table = machine.Run("local t = {} watch[1] = t return t")[0];
  // The reference is moved into the thread and leaves none behind, so the assignment there drops
  // the last one.
  std::thread([dropped = std::move(table)]() mutable { dropped = LuaRef(); }).join();
  auto alive = [&] { return machine.Run("collectgarbage() return watch[1] ~= nil")[0].As<bool>(); };
  EXPECT_TRUE(alive());  // the registry still holds it until the owning thread ticks
  machine.Tick();
  EXPECT_FALSE(alive());
}

TEST(LuaMachineThreaded, CallsFromWorkersRunOnThreadsOfTheirOwn) {
  LuaMachine machine;
  machine.Run("count = 0 function bump(n) count = count + n return coroutine.running() end");
  LuaRef bump = machine.Global("bump");
  LuaRef mainThread = machine.Run("return coroutine.running()")[0];
  constexpr int kWorkers = 4;
  constexpr int kCalls = 200;
  std::vector<std::thread> workers;
  std::vector<bool> ownThread(kWorkers, true);
  for (int worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&, worker] {
      for (int call = 0; call < kCalls; ++call) {
        if (bump.Call<LuaRef>(1) == mainThread) ownThread[worker] = false;
      }
    });
  }
  // These calls run while the workers make theirs, and must still use the machine's main Lua
  // thread.
  for (int call = 0; call < kCalls; ++call) EXPECT_EQ(bump.Call<LuaRef>(1), mainThread);
  for (auto& worker : workers) worker.join();
  machine.Tick();
  // Adding to count is a read followed by a write, so the full (4 + 1) * 200 = 1000 is reached if
  // no two calls overlap between them.
  EXPECT_EQ(machine.Global("count").As<int>(), (kWorkers + 1) * kCalls);
  EXPECT_EQ(ownThread, std::vector<bool>(kWorkers, true));
}

TEST(LuaCoroutine, YieldsResumesAndFails) {
  LuaMachine machine;
  LuaCoroutine steps(machine.Run(R"(
    return function(first)
      local second = coroutine.yield(first + 1, 'waiting')
      return second * 10
    end)")[0]);
  // true means that the function yielded and can go on. first is 1, so it yields 2 and 'waiting';
  // the 4 passed next becomes the result of that yield and the function returns 40, which makes
  // Resume return false.
  EXPECT_TRUE(steps.Resume(1));
  ASSERT_EQ(steps.Results().size(), 2u);
  EXPECT_EQ(steps.Results()[0].As<int>(), 2);
  EXPECT_FALSE(steps.Resume(4));
  EXPECT_EQ(steps.Results()[0].As<int>(), 40);
  EXPECT_FALSE(steps.IsAlive());
  EXPECT_THROW(steps.Resume(), StateError);

  LuaCoroutine failing(machine.Compile("coroutine.yield() local x = nil; return x.y", "@step"));
  EXPECT_TRUE(failing.Resume());
  // The first Resume stopped at the yield, so the read from nil fails in this one. The error is
  // thrown to the host and also ends the coroutine.
  ScriptError error = ErrorOf([&] { failing.Resume(); });
  EXPECT_NE(error.Message().find("step:1:"), std::string::npos);
  EXPECT_NE(error.Traceback().find("step:1"), std::string::npos);
  EXPECT_FALSE(failing.IsAlive());
}

}  // namespace
}  // namespace Orrin::Bridge
