// Scripts and the engine: routines started from Lua, hooked engine callbacks, scene objects on worker threads, and
// destroyed objects with callbacks and closures that refer back to them.

#include <gtest/gtest.h>

#include <thread>

#include "bridge/fixture/probe.h"
#include "bridge/lua_machine.h"
#include "bridge/script_error.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Bridge {
namespace {

// Seconds the clock moves per frame. A wait of 0.35 seconds is still open after three frames (0.3)
// and over after the fourth (0.4).
constexpr double kFrameStep = 0.1;

// Gives each test a fresh Lua machine and a clock with fixed steps, so frame counts decide the
// outcome and not real time.
class ScriptedEngine : public ::testing::Test {
 protected:
  ScriptedEngine() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameStep));
    // The true passed to string.find turns Lua patterns off, because expected texts such as
    // 'List[]: index 3' and '(table)' hold pattern characters. pcall hands the extra arguments to
    // f, so a method and its object can be passed without a closure.
    machine.Run(R"(
      Probe = Host.Orrin.BridgeTest.Probe
      function expectError(pattern, f, ...)
        local ok, message = pcall(f, ...)
        assert(not ok, 'no error, wanted ' .. pattern)
        assert(string.find(message, pattern, 1, true), message)
      end)",
                "@setup");
  }

  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) {
      Engine::Runtime::RunFrame();
      machine.Tick();
    }
  }
  int Global(const char* name) { return machine.Global(name).As<int>(); }

  LuaMachine machine;
};

TEST_F(ScriptedEngine, ScriptsStartRoutinesOnComponents) {
  machine.Run(R"(
    node = Host.Engine.SceneObject('node')
    probe = node:AddComponent(Probe)
    steps, waited = 0, 0
    counting = probe:StartRoutine(function()
      while true do steps = steps + 1 coroutine.yield() end
    end)
    probe:StartRoutine(function()
      coroutine.yield(0.35)  -- scaled seconds
      waited = 1
      coroutine.yield(counting)
      waited = 2
    end))");
  EXPECT_EQ(Global("steps"), 1);  // a routine runs to its first wait inside the start call
  Frames(3);
  EXPECT_EQ(Global("steps"), 4);
  EXPECT_EQ(Global("waited"), 0);
  // This frame takes the clock past 0.35 and also adds the fifth step. The second routine now
  // waits for `counting`, whose loop has no end of its own.
  Frames(1);
  EXPECT_EQ(Global("waited"), 1);
  machine.Run("counting:Stop() assert(not counting:IsAlive())");
  // Stopping a routine counts as its end for whoever waits on it, so waited reaches 2. steps keeps
  // its 5: one from the start call and four from the frames before the stop.
  Frames(2);
  EXPECT_EQ(Global("steps"), 5);
  EXPECT_EQ(Global("waited"), 2);

  // A script error inside a routine ends that routine only, and the frame goes on.
  machine.Run(
      "probe:StartRoutine(function() coroutine.yield() error('inside') end) alive = probe:StartRoutine(function() "
      "coroutine.yield() coroutine.yield() end)");
  // `alive` reaches its first yield inside the start call and its second in this frame, so it is
  // still running when asked. With a single yield it would have ended here by itself.
  Frames(1);
  EXPECT_TRUE(machine.Run("return alive:IsAlive()")[0].As<bool>());
  machine.Run(
      "expectError('Orrin.BridgeTest.Probe.StartRoutine: argument 1 expected routine, got number', probe.StartRoutine, "
      "probe, 5)");
}

TEST_F(ScriptedEngine, HostRoutinesTravelThroughScriptsAndScriptsReplaceThem) {
  // Count hands back a routine that has not begun, so counted stays 0 until StartRoutine takes it
  // over. The hook, set later, affects just the Count(3) call, and the Lua function it returns is
  // accepted as a routine.
  machine.Run(R"(
    probe = Host.Engine.SceneObject('node'):AddComponent(Probe)
    local counting = probe:Count(2)  -- made, not yet started
    assert(probe.counted == 0)
    probe:StartRoutine(counting)
    expectError('already been started', probe.StartRoutine, probe, counting)  -- taken over
    Host.SetHook('Orrin.BridgeTest.Probe', 'Count', function(self, times)
      return function() for _ = 1, times do replaced = (replaced or 0) + 1 coroutine.yield() end end
    end)
    probe:StartRoutine(probe:Count(3)))");
  // The hook's routine makes one pass in the start call and two more on the next frames, so four
  // frames are enough. A counted of 5 instead of 2 would mean that the hooked method's own body
  // had run too.
  Frames(4);
  EXPECT_EQ(machine.Run("return probe.counted")[0].As<int>(), 2);
  EXPECT_EQ(Global("replaced"), 3);
  machine.Run("Host.ClearHook('Orrin.BridgeTest.Probe', 'Count')");
}

TEST_F(ScriptedEngine, HooksReplaceEngineCallbacks) {
  machine.Run(R"(
    probe = Host.Engine.SceneObject('node'):AddComponent(Probe)
    hooked = 0
    Host.SetHook('Orrin.BridgeTest.Probe', 'OnUpdate', function(self) hooked = hooked + 1 end))");
  // updates stays at 0 while hooked grows: the hook runs in place of the method, not beside it.
  Frames(2);
  EXPECT_EQ(Global("hooked"), 2);
  EXPECT_EQ(machine.Run("return probe.updates")[0].As<int>(), 0);
  machine.Run("Host.ClearHook('Orrin.BridgeTest.Probe', 'OnUpdate')");
  Frames(1);
  EXPECT_EQ(machine.Run("return probe.updates")[0].As<int>(), 1);
}

TEST_F(ScriptedEngine, RunTimeKindsTravel) {
  // scores acts as a dictionary: # counts its entries, and assigning nil removes one. tags acts as
  // a set whose index asks for membership, so tags[3] holds because 3 is an item, not because
  // there is a third one. rawequal skips metamethods, so Echo must return the very same Lua value,
  // not a second wrapper that compares equal.
  machine.Run(R"(
    local probe = Host.Engine.SceneObject('node'):AddComponent(Probe)
    assert(probe:Reversed('abc') == 'cba' and probe:Reversed('') == '')
    probe:Hit(2)                                      -- its own method, not the extension of that name
    assert(probe.counted == 0 and not probe:Gone())
    assert(probe:Echo(5) == 5 and probe:Echo('five') == 'five' and probe:Echo(nil) == nil)
    assert(rawequal(probe:Echo(probe), probe))
    probe.scores = { first = 1 }
    probe.scores.second = 2
    assert(probe.scores.first == 1 and #probe.scores == 2 and probe.scores:ContainsKey('second'))
    probe.scores.first = nil
    assert(#probe.scores == 1 and probe.scores.first == nil)
    probe.tags = { 3, 4 }
    assert(probe.tags[3] and not probe.tags[5])
    probe.tags:Add(5)
    assert(#probe.tags == 3)
    expectError('Orrin.BridgeTest.Probe.scores: ', function() probe.scores = { first = 'one' } end)
    assert(probe:Pick({1, 2}) == 1 and probe:Pick({'a'}) == 2)  -- told apart by their items
    expectError('Orrin.BridgeTest.Probe.Pick: no overload takes (table)', probe.Pick, probe, {true}))");
}

TEST_F(ScriptedEngine, CopiedValuesTravelThroughContainersCallbacksAndEvents) {
  // List indexes start at 0, so the second item of the Lua table becomes path[1]. After the
  // replacement and the Add, the x values are 5, 3 and 7, hence 15. Refused values leave the list
  // at three items. Tap passes (2, 3) to the listener and returns what nudge makes of it, (3, 3);
  // a nudge result of the wrong type surfaces as an error from Tap.
  machine.Run(R"(
    local Vector2 = Host.Engine.Vector2
    local probe = Host.Engine.SceneObject('node'):AddComponent(Probe)
    probe.path = { Vector2(1, 2), Vector2(3, 4) }
    assert(#probe.path == 2 and probe.path[1].x == 3 and probe.path[1].y == 4)
    local first = probe.path[0]
    first.x = 9                                       -- an item comes out as a copy
    assert(probe.path[0].x == 1)
    probe.path[0] = Vector2(5, 6)
    probe.path:Add(Vector2(7, 8))
    local sum = 0
    for _, point in pairs(probe.path) do sum = sum + point.x end
    assert(sum == 15, sum)
    expectError('List.Add: wanted Engine.Vector2, got integer 5', function() probe.path:Add(5) end)
    expectError('List[]: wanted Engine.Vector2, got integer 5', function() probe.path[0] = 5 end)
    expectError('List[]: index 3 is out of range for 3 items', function() return probe.path[3] end)
    expectError('List.Nope: no such member', function() return probe.path.Nope end)
    assert(#probe.path == 3)

    local tapped
    probe.onTap:Add(function(at) tapped = at end)
    probe.nudge = function(at) return Vector2(at.x + 1, at.y) end
    local moved = probe:Tap(Vector2(2, 3))
    assert(tapped.x == 2 and tapped.y == 3 and moved.x == 3 and moved.y == 3)
    assert(probe:Echo(Vector2(4, 5)).y == 5)          -- through an untyped value and back
    probe.nudge = function(at) return 5 end
    expectError('wanted Engine.Vector2, got integer 5', probe.Tap, probe, Vector2(0, 0)))");
}

TEST_F(ScriptedEngine, AnArrayMadeForAClassTakesOnlyItsObjects) {
  // The array checks each store against its item class: a Probe or nil is taken, a scene object or
  // a function is refused. A refused store leaves the slot as it was, here nil.
  machine.Run(R"(
    local probe = Host.Engine.SceneObject('node'):AddComponent(Probe)
    local probes = probe:Probes(2)
    probes[0] = probe
    probes[1] = nil
    assert(rawequal(probes[0], probe) and probes[1] == nil and #probes == 2)
    expectError('the array holds Orrin.BridgeTest.Probe, got Engine.SceneObject',
                function() probes[1] = probe:Owner() end)
    expectError('the array holds Orrin.BridgeTest.Probe', function() probes[1] = function() end end)
    assert(probes[1] == nil)
    -- A typed list names its class for a value that is no object at all.
    probe.peers:Add(probe)
    expectError('List.Add: wanted Orrin.BridgeTest.Probe, got integer 5', function() probe.peers:Add(5) end)
    assert(#probe.peers == 1))");
}

TEST_F(ScriptedEngine, DestroyedObjectsAreErrorsAndTheirTreesAreFreed) {
  // The probes refer to each other directly and through Lua closures held by their own members.
  // The global `destroyed` outlives this chunk, so the next one can still reach a destroyed probe.
  machine.Run(R"(
    local node = Host.Engine.SceneObject('node')
    local first, second = node:AddComponent(Probe), node:AddComponent(Probe)
    first.partner, second.partner = second, first  -- mutual references
    first.onUpdate = function() return second.updates end  -- closures that hold the objects
    second.onHit:Add(function() return first end)
    destroyed = first
    Host.Engine.EngineObject.DestroyNow(node))");
  machine.Run(R"(
    expectError('Orrin.BridgeTest.Probe.updates: the object is destroyed', function() return destroyed.updates end)
    expectError('Orrin.BridgeTest.Probe.Hit: the object is destroyed', function() destroyed:Hit(1) end)
    assert(destroyed:Gone())  -- an extension asks about the object itself
    destroyed = nil)");
  Frames(1);
  // Lua runs an object's finalizer in one cycle and frees the object in a later one, hence two
  // collections.
  machine.Run("collectgarbage() collectgarbage()");
  machine.Tick();
  EXPECT_EQ(BridgeTest::Probe::live, 0);
}

TEST_F(ScriptedEngine, CallbacksThatUndoThemselvesWhileRaised) {
  // A listener that removes itself from the event being raised, stops its own routine and destroys its object.
  machine.Run(R"(
    local node = Host.Engine.SceneObject('node')
    local probe = node:AddComponent(Probe)
    local routine
    local function listener(damage)
      probe.onHit:Remove(listener)
      routine:Stop()
      Host.Engine.EngineObject.DestroyNow(node)
      heard = damage
    end
    routine = probe:StartRoutine(function()
      coroutine.yield()
      probe:Hit(7)
      coroutine.yield()
      after = true
    end)
    probe.onHit:Add(listener)
    probe.onHit:Add(function() second = true end))");
  // StartRoutine returns at the first yield, so `routine` and both listeners are set before Hit(7)
  // runs in the first frame. `heard` is the listener's last step and shows that the three calls
  // before it returned. The second frame would set `after` if the routine had survived Stop.
  Frames(2);
  EXPECT_EQ(Global("heard"), 7);
  EXPECT_TRUE(machine.Global("second").As<bool>());  // the raise went on over its snapshot
  EXPECT_TRUE(machine.Global("after").IsNil());
  machine.Run("collectgarbage() collectgarbage()");
  Frames(1);
  machine.Run("collectgarbage()");
  EXPECT_EQ(BridgeTest::Probe::live, 0);
}

using ScriptedEngineThreaded = ScriptedEngine;

TEST_F(ScriptedEngineThreaded, WorkerThreadsCannotTouchSceneObjects) {
  machine.Run(R"(
    probe = Host.Engine.SceneObject('node'):AddComponent(Probe)
    Host.SetHook('Orrin.BridgeTest.Probe', 'Hit', function(self, damage) return self.updates end))");
  Ref<BridgeTest::Probe> probe = machine.Global("probe").As<Ref<BridgeTest::Probe>>();
  std::string message;
  // The exception must be caught inside the thread, since one that leaves a thread's function ends
  // the process. The join comes before message is read.
  std::thread([&] {
    try {
      probe->Hit(1);
    } catch (const ScriptError& error) {
      message = error.Message();
    }
  }).join();
  EXPECT_NE(message.find("scene objects are only reachable on the main thread"), std::string::npos) << message;
  probe->Hit(1);  // on the main thread the hook runs
  machine.Run("Host.ClearHook('Orrin.BridgeTest.Probe', 'Hit')");
}

}  // namespace
}  // namespace Orrin::Bridge
