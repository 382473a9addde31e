// The scripts' view of reflected classes, from Lua, over the test classes of tests/reflect/fixture.

#include <gtest/gtest.h>

#include <thread>

#include "bridge/lua_machine.h"
#include "bridge/script_error.h"
#include "bridge/script_function.h"
#include "reflect/fixture/gauge.h"

namespace Orrin::Bridge {
namespace {

// Hooks live in slots that belong to the class's methods, not to one object, so a test clears what
// it sets before it goes on to calls that expect the method's own body.
class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    // `expectError` searches with the plain flag, so dots, brackets and parentheses in a wanted
    // message are taken literally, and a part of the message is enough. A class can be passed as
    // `f` because calling it constructs an object.
    machine.Run(R"(
      Fixture = Host.Orrin.Fixture
      Gauge = Fixture.Gauge
      function expectError(pattern, f, ...)
        local ok, message = pcall(f, ...)
        assert(not ok, 'no error, wanted ' .. pattern)
        assert(string.find(message, pattern, 1, true), message)
      end)",
                "@setup");
  }

  void Run(std::string_view script) { machine.Run(script, "@test"); }

  LuaMachine machine;
};

TEST_F(Binding, NamespacesClassesAndEnumerations) {
  // Two classes called Item stay apart by namespace. An unknown name raises an error with its full
  // path instead of giving nil, so a misspelling shows where it is written.
  Run(R"(
    assert(tostring(Fixture.Alpha.Item) == 'class Orrin.Fixture.Alpha.Item')
    assert(tostring(Fixture.Beta.Item) == 'class Orrin.Fixture.Beta.Item')
    assert(Fixture.Mood.Angry == 5 and Gauge.Step.Two == 2)
    assert(Fixture.Wide.Top == -1)  -- a 64-bit unsigned value keeps its bit pattern
    assert(tostring(Gauge) == 'class Orrin.Fixture.Gauge')
    expectError('Host.Orrin.Fixture.Nothing: no such class or namespace', function() return Fixture.Nothing end)
    expectError('Orrin.Fixture.Meter.new: the class cannot be constructed', Fixture.Meter)
    expectError('Orrin.Fixture.Gauge.Nothing: no such static member', function() return Gauge.Nothing end))");
}

TEST_F(Binding, ChosenInstancesOfAGenericClassAreClassesOfTheirOwn) {
  // The hook on IntBox's Get must leave TextBox's Get alone, though both come from one generic
  // class. Argument numbers in messages leave out self: 'x' is argument 1 of Put.
  Run(R"(
    local ints, texts = Fixture.IntBox(), Fixture.TextBox()
    ints:Put(5)
    texts:Put('five')
    assert(ints:Get() == 5 and ints.value == 5 and texts:Get() == 'five')
    assert(Fixture.IntBox.Kind() == 4)
    Host.SetHook('Orrin.Fixture.IntBox', 'Get', function(self) return 9 end)
    assert(ints:Get() == 9 and texts:Get() == 'five')  -- each instance has slots of its own
    Host.ClearHook('Orrin.Fixture.IntBox', 'Get')
    assert(ints:Get() == 5)
    expectError('Orrin.Fixture.IntBox.Put: argument 1 expected int32, got string', ints.Put, ints, 'x')
    assert(Gauge():Corners() == 4)  -- a method of an interface that the class implements)");
}

TEST_F(Binding, ConstructorsStaticsAndConstants) {
  // The creation counter is static and outlives a single test, so it is compared with its value at
  // the start; the two objects built here add 2. A static field can be written from a script, a
  // constant cannot.
  Run(R"(
    local before = Gauge.created
    local titled = Gauge('bar', 2.5)
    assert(titled.title == 'bar' and titled.speed == 2.5)
    assert(Gauge(4):Total() == 7)  -- the stored private field is 3
    assert(Gauge.created == before + 2)
    Gauge.created = 0
    assert(Gauge.created == 0)
    assert(Gauge.kMax == 10 and Gauge.kLabel == 'gauge')
    assert(Gauge.Twice(21) == 42)
    expectError('Orrin.Fixture.Gauge.kMax: is read-only', function() Gauge.kMax = 1 end))");
}

TEST_F(Binding, OverloadsByCountThenFit) {
  // The number of arguments chooses the overload first, then each argument must fit. With a speed
  // of 2, 1.5 gives 3, and a second argument of 2 doubles that to 6. A float is taken for an int32
  // only when it is whole: 3.0 passes and 2.5 is refused. The error cases pass `g` by hand because
  // `g.Animate` is a plain function without its object.
  Run(R"(
    local g = Gauge('t', 2)
    assert(g:Animate(1.5) == 3 and g:Animate(1.5, 2) == 6)
    assert(g:Animate(2) == 4)         -- an integer fits a float
    assert(g:Animate(1, 3.0) == 6)    -- 3.0 fits an integer
    assert(g:Describe('>') == '>tt')  -- the default is filled in
    assert(g:Describe('>', 1) == '>t')
    expectError('Orrin.Fixture.Gauge.Animate: argument 2 expected int32, got number', g.Animate, g, 1, 2.5)
    expectError('Orrin.Fixture.Gauge.Animate: no overload takes (); expected (float64) or (float64, int32)', g.Animate, g)
    expectError('Orrin.Fixture.Gauge.Describe: argument 1 expected text, got table', g.Describe, g, {})
    expectError("Orrin.Fixture.Gauge.Animate: expected self of Orrin.Fixture.Gauge (call it with ':'), got number",
                g.Animate, 5, 1))");
}

TEST_F(Binding, FieldsPropertiesAndIndexers) {
  // Level drops the fraction of 3.9 and reads back 3. A method cannot be overwritten through an
  // object, and a hidden member gives the same message as one that does not exist. `template` is a
  // reserved word in C++, yet scripts reach a member by that name.
  Run(R"(
    local g = Gauge()
    g.speed, g.title, g.mood = 4, 'name', Fixture.Mood.Angry
    assert(g.speed == 4 and g.title == 'name' and g.mood == 5)
    g.Level = 3.9
    assert(g.Level == 3 and g:GetLevel() == 3)
    g[1] = 8
    assert(g[1] == 8 and g[5] == 8)
    g.title = nil  -- nil is an empty text
    assert(g.title == '')
    expectError('Orrin.Fixture.Gauge.speed: expected float32, got string', function() g.speed = 'fast' end)
    expectError('Orrin.Fixture.Gauge.nothing: no such member', function() return g.nothing end)
    expectError('Orrin.Fixture.Gauge.Animate: is a method', function() g.Animate = 1 end)
    expectError('Orrin.Fixture.Gauge.Secret: no such member', function() return g.Secret end)
    assert(g:template() == 11))");
}

TEST_F(Binding, OutAndInOutParametersComeBackAsResults) {
  // The return value comes first, then the out and in-out parameters in their declared order. The
  // caller passes the text and the count but no placeholder for the head. Without a blank to split
  // at, the head is empty and the count comes back as the 4 it went in with.
  Run(R"(
    local g = Gauge()
    local ok, head, count = g:Split('left right', 4)
    assert(ok == true and head == 'left' and count == 5)
    ok, head, count = g:Split('single', 4)
    assert(ok == false and head == '' and count == 4))");
}

TEST_F(Binding, ValuesAreCopies) {
  // Reading `g.where` yields a fresh copy, so changing a coordinate of it does not reach the
  // gauge; a script has to assign a whole Point. Where adds its argument to the stored point: (1,
  // 2) and (0.5, 0.5) give (1.5, 2.5).
  Run(R"(
    local g = Gauge()
    g.where = Fixture.Point(1, 2)
    local copy = g.where
    copy.x = 10
    assert(g.where.x == 1 and copy.x == 10)
    local moved = g:Where(Fixture.Point(0.5, 0.5))
    assert(moved.x == 1.5 and moved.y == 2.5)
    assert(Fixture.Point(2, 3):Scaled(2).y == 6)
    expectError('Orrin.Fixture.Gauge.Where: argument 1 expected Orrin.Fixture.Point, got userdata', g.Where, g, g))");
}

TEST_F(Binding, OneObjectIsOneValueWithItsFullClass) {
  // `rawequal` skips any equality metamethod, so it holds only when the machine hands out the very
  // same Lua value for an object each time. Scripts can therefore use objects as table keys. The
  // value also keeps the object's real class: Spin works on what Follow is declared to return as a
  // Gauge. A field accepts nil, but Follow's parameter refuses it.
  Run(R"(
    local g, d = Gauge(), Fixture.Dial()
    local followed = g:Follow(d)       -- declared to return a Gauge
    assert(rawequal(followed, d) and rawequal(g.next, d))
    assert(followed:Spin(1) == 2)      -- still a Dial
    assert(tostring(followed):find('Orrin.Fixture.Dial', 1, true))
    assert(g:Doubled() == 6)           -- an extension method
    g.next = nil
    assert(g.next == nil)
    expectError('Orrin.Fixture.Gauge.Follow: argument 1 expected Orrin.Fixture.Gauge, got nil', g.Follow, g, nil))");
}

TEST_F(Binding, ContainersAreLiveAndTablesConvert) {
  // A list read from a field is the host's own list, counted from 0. Assigning a table builds a
  // new list instead: `marks` still has its two numbers while `g.marks` has three, the table's
  // entry 1 landing at index 0. Sum takes loose numbers, none at all, or one table. Index 3 of
  // three entries is just past the end and raises an error.
  Run(R"(
    local g = Gauge()
    local marks = g.marks
    marks:Add(4)
    marks:Add(6)
    assert(#g.marks == 2 and g.marks[0] == 4 and g.marks[1] == 6)
    marks[0] = 5
    local seen = {}
    for index, value in pairs(g.marks) do seen[#seen + 1] = index .. '=' .. value end
    assert(table.concat(seen, ',') == '0=5,1=6')
    g.marks = {7, 8, 9}
    assert(#marks == 2 and #g.marks == 3 and g.marks[2] == 9)
    assert(g:Sum(1, 2, 3) == 6 and g:Sum() == 0 and g:Sum({4, 5}) == 9)
    expectError('out of range', function() return g.marks[3] end)
    expectError('Orrin.Fixture.Gauge.Sum: argument 2', g.Sum, g, 1, 'x'))");
}

TEST_F(Binding, CallbacksAndEvents) {
  // Adding one listener twice makes two entries, so one raise is heard twice, and Remove takes off
  // a single entry. Assigning a function drops the listener that was left, which is why `heard`
  // stays at two. Nil empties an event but leaves it usable with a count of 0, whereas a callback
  // field set to nil reads as nil.
  Run(R"(
    local g = Gauge()
    g.transform = function(x) return x * 10 end
    assert(g.transform(2) == 20)
    local heard = {}
    local function listener(level) heard[#heard + 1] = level end
    g.onEmpty:Add(listener)
    g.onEmpty:Add(listener)
    g.onEmpty(1.5)
    assert(#heard == 2 and heard[1] == 1.5)
    assert(g.onEmpty:Remove(listener))  -- the same function converts to an equal callback
    assert(g.onEmpty.Count == 1)
    g.onEmpty = function() heard.replaced = true end
    g.onEmpty(0)
    assert(heard.replaced and #heard == 2)
    g.onEmpty = nil
    assert(g.onEmpty.Count == 0)
    g.transform = nil
    assert(g.transform == nil)
    expectError('Orrin.Fixture.Gauge.transform: expected Callback<int32(int32)>, got number',
                function() g.transform = 5 end))");
}

TEST_F(Binding, HostCallsScriptCallbacksWithTypedResults) {
  Ref<Fixture::Gauge> gauge = New<Fixture::Gauge>();
  // The chunk receives the gauge through `...` and stores Lua functions in it, which the host then
  // calls as if they were its own typed callbacks.
  machine
      .Compile(R"(
    local g = ...
    g.transform = function(x) return x + 1 end
    g.onEmpty:Add(function(level) seen = level end)
    return g)")
      .Call(gauge);
  EXPECT_EQ(gauge->transform(41), 42);
  gauge->onEmpty.Raise(2.5f);
  EXPECT_EQ(machine.Global("seen").As<double>(), 2.5);
  // The object comes back as itself, and a Lua value that is no such object does not convert.
  EXPECT_EQ(machine.Compile("return ...").Call<Ref<Fixture::Gauge>>(gauge), gauge);
  EXPECT_THROW(machine.Run("return 5")[0].As<Ref<Fixture::Gauge>>(), ArgumentError);

  // A host-made callback of a Lua function: typed, and equal to another made of the same function.
  LuaRef twice = machine.Run("return function(x) return x * 2 end")[0];
  Callback<int(int)> doubled = ToCallback<int(int)>(twice);
  EXPECT_EQ(doubled(21), 42);
  // The two callbacks are converted separately, so equality has to come from the Lua function
  // behind them. Removing a listener from an event relies on this.
  EXPECT_EQ(doubled, ToCallback<int(int)>(twice));
  EXPECT_FALSE(ToCallback<int(int)>(LuaRef()));
  EXPECT_EQ(machine.Run("return 1.5, nil, {}")[0].ToDisplay(), "1.5");
  LuaRef echo = machine.Run("return function(...) return ... end")[0];
  // The length is given explicitly because a plain literal would end at the zero byte; all three
  // bytes must survive the way through Lua.
  EXPECT_EQ(echo.Call<Bytes>(Bytes::FromString(std::string_view("a\0b", 3))).ToString(), std::string("a\0b", 3));
  // Null bytes come back as null and are not turned into an empty value.
  EXPECT_TRUE(echo.Call<Bytes>(Bytes(nullptr)).IsNull());
  EXPECT_EQ(echo.Call<Any>(Any(int64_t{7})).AsInteger(), 7);

  machine.Run("function broken() error('inside') end");
  gauge->transform = Callback<int(int)>();
  machine.Compile("local g = ... g.transform = broken").Call(gauge);
  // An error raised inside a script callback reaches the host caller as a ScriptError.
  EXPECT_THROW(gauge->transform(1), ScriptError);
}

// A hook set on Gauge also catches calls on the derived Dial, and those made by host code: Spin(1)
// rises from 2 to 200 because the Animate inside it is replaced.
TEST_F(Binding, HooksReplaceMethodsConstructorsAndHostToHostCalls) {
  // A hook returns its results in the order a script would receive them, so Split's hook gives the
  // return value, the head and the count, 4 doubled to 8. The hook named 'new' is told of the
  // construction and does not replace it: the title is set although the hook only records its
  // arguments. A result of the wrong type raises an error at the call.
  Run(R"(
    local d = Fixture.Dial()
    Host.SetHook('Orrin.Fixture.Gauge', 'Animate', function(self, delta, times)
      assert(rawequal(self, d))
      return delta * 100 + (times or 0)
    end)
    assert(d:Animate(1) == 100 and d:Animate(1, 3) == 103)
    assert(d:Spin(1) == 200)  -- Spin's own call of Animate is hooked too
    Host.ClearHook('Orrin.Fixture.Gauge', 'Animate')
    assert(d:Spin(1) == 2)

    Host.SetHook('Orrin.Fixture.Gauge', 'Twice', function(value) return value * 3 end)
    assert(Gauge.Twice(2) == 6)
    Host.ClearHook('Orrin.Fixture.Gauge', 'Twice')

    Host.SetHook('Orrin.Fixture.Gauge', 'Split', function(self, text, count) return true, 'hooked', count * 2 end)
    local ok, head, count = Gauge():Split('x', 4)
    assert(ok and head == 'hooked' and count == 8)
    Host.ClearHook('Orrin.Fixture.Gauge', 'Split')

    local made
    Host.SetHook('Orrin.Fixture.Gauge', 'new', function(self, title, speed) made = { self, title, speed } end)
    local g = Gauge('hooked', 3)
    assert(rawequal(made[1], g) and made[2] == 'hooked' and made[3] == 3 and g.title == 'hooked')
    Host.ClearHook('Orrin.Fixture.Gauge', 'new')

    Host.SetHook('Orrin.Fixture.Gauge', 'Total', function() return 'many' end)
    expectError('expected int32, got string', function() return Gauge():Total() end)
    Host.ClearHook('Orrin.Fixture.Gauge', 'Total')

    expectError("Host.SetHook: no class 'Orrin.Nothing'", Host.SetHook, 'Orrin.Nothing', 'Animate', print)
    expectError('Orrin.Fixture.Gauge.Nothing', Host.SetHook, 'Orrin.Fixture.Gauge', 'Nothing', print)
    expectError('Host.SetHook: argument 3 expected function', Host.SetHook, 'Orrin.Fixture.Gauge', 'Animate'))");
}

TEST(BindingMachines, ClosingAMachineEmptiesTheSlotsItFilled) {
  Ref<Fixture::Gauge> gauge = New<Fixture::Gauge>();
  // `other` stays open to the end, to show that closing one machine touches only that machine's
  // hooks.
  LuaMachine other;
  other.Run("Host.SetHook('Orrin.Fixture.Gauge', 'Total', function() return 1 end)");
  {
    // The inner block ends this machine's life before the checks below.
    LuaMachine closing;
    closing.Run("Host.SetHook('Orrin.Fixture.Gauge', 'Animate', function() return 0 end)");
    // The gauge was never handed to a script, yet the hook applies to it, since hooks belong to
    // the method.
    EXPECT_EQ(gauge->Animate(2.0), 0.0);
  }
  EXPECT_EQ(gauge->Animate(2.0), 2.0);  // the method's own body again
  EXPECT_EQ(gauge->Total(), 1);         // another machine's hook stays
}

TEST(BindingThreaded, HookMetOnAWorkerRunsOnALuaThreadOfItsOwn) {
  LuaMachine machine;
  // The script counts without a lock, so the exact total checked below depends on the machine
  // letting one thread at a time into Lua. `threads` holds its keys, which keeps finished Lua
  // threads from being collected and their identity from being reused.
  machine.Run(R"(
    calls, threads = 0, {}
    Host.SetHook('Orrin.Fixture.Gauge', 'Animate', function(self, delta)
      calls = calls + 1
      threads[coroutine.running()] = true
      return delta * 2
    end))");
  auto gauge = New<Fixture::Gauge>();
  constexpr int kWorkers = 3;
  constexpr int kCalls = 50;
  std::vector<std::thread> workers;
  // The sums are sized before the threads start, so each worker writes to its own element and the
  // vector never moves.
  std::vector<double> sums(kWorkers, 0.0);
  for (int worker = 0; worker < kWorkers; ++worker) {
    // `worker` is captured by value because the loop changes it while earlier threads are still
    // running.
    workers.emplace_back([&, worker] {
      for (int call = 0; call < kCalls; ++call) sums[worker] += gauge->Animate(1.0);
    });
  }
  // The main thread calls the same hook while the workers do, so both ways into Lua are used at
  // once.
  for (int call = 0; call < kCalls; ++call) EXPECT_EQ(gauge->Animate(2.0), 4.0);
  // The workers must be done before their sums are read and the hook is cleared.
  for (auto& worker : workers) worker.join();
  for (double sum : sums) EXPECT_EQ(sum, 2.0 * kCalls);
  machine.Run("Host.ClearHook('Orrin.Fixture.Gauge', 'Animate')");
  machine.Tick();
  // Three workers and the main thread make 50 calls each, 200 in all.
  EXPECT_EQ(machine.Global("calls").As<int>(), (kWorkers + 1) * kCalls);
  // Each worker call ran on a Lua thread of its own, the main thread's calls on the main Lua thread.
  EXPECT_GT(machine.Run("local n = 0 for _ in pairs(threads) do n = n + 1 end return n")[0].As<int>(), kWorkers);
}

}  // namespace
}  // namespace Orrin::Bridge
