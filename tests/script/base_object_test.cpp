#include <gtest/gtest.h>

#include "engine/scene/scene_object.h"
#include "script/base_object.h"
#include "script/main_loop.h"
#include "script/object_manager.h"
#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

class BaseObjectTest : public Testing::ScriptTest {
 protected:
  BaseObjectTest() {
    node = New<Engine::SceneObject>("host");
    node->AddComponent<MainLoop>();
    Lua().Run("BaseObject = Host.Orrin.Script.BaseObject; ObjectManager = Host.Orrin.Script.ObjectManager");
  }
  Ref<Engine::SceneObject> node;
};

TEST_F(BaseObjectTest, ATimerFiresOncePerDuePassAndItsObjectLeavesTheListAfterIt) {
  Lua().Run(R"(
    calls, results = {}, {0.5, -1}
    local object = BaseObject()
    id = object:AddTimer(1, function(elapsed)
      calls[#calls + 1] = Host.Engine.Time.FrameCount() .. ":" .. elapsed
      return results[#calls]
    end)
    object = nil
    collectgarbage()
  )");
  EXPECT_EQ(Eval<int64_t>("id"), 2);  // the first identifier of the process
  Frames(7);
  EXPECT_EQ(Eval<std::string>("table.concat(calls, ' ')"), "4:1.0 6:0.5");
  EXPECT_EQ(ObjectManager::RunCount(), 1);
  Frames(1);
  EXPECT_EQ(ObjectManager::RunCount(), 0);
}

TEST_F(BaseObjectTest, ClearingInsideATimerLeavesThePooledRecordsToTheirNewOwners) {
  // The first timer clears its object, whose records go back to the pool; the other object takes both at once.
  // Its second timer must keep its own trigger time, not the result of the callback that cleared the first.
  Lua().Run(R"(
    fired = {}
    a, b = BaseObject(), BaseObject()
    a:AddTimer(0.25, function()
      a:ClearAllUpdateTimers()
      b:AddTimer(10, function() fired[#fired + 1] = "b1" return -1 end)
      b:AddTimer(10, function() fired[#fired + 1] = "b2" return -1 end)
      return 0.25
    end)
    a:AddTimer(5, function() fired[#fired + 1] = "a2" return -1 end)
  )");
  Frames(8);
  EXPECT_EQ(Eval<int64_t>("#fired"), 0);
  EXPECT_EQ(Eval<int64_t>("a:AddTimer(1, function() end)"), 0);  // cleared: no queue any more
  Frames(40);
  EXPECT_EQ(Eval<std::string>("table.concat(fired, ' ')"), "b1 b2");
}

TEST_F(BaseObjectTest, FunctionsRegisterOnceAndDisposalInsideACallClearsAtTheNextPass) {
  Lua().Run(R"(
    log = {}
    object = BaseObject()
    object:SetUpdateTimer(function(dt) log[#log + 1] = "u" object:Dispose() end)
    object:SetLateUpdateTimer(function() log[#log + 1] = "l" end)
    object:RegisterUpdateEvent(Host.Orrin.Script.UPDATE_FLAG.UPDATE_FLAG_UPDATE,
                               Host.Orrin.Script.TRIGGER_TYPE.TRIGGER_TYPE_UPDATE)
  )");
  EXPECT_EQ(ObjectManager::RunCount(), 2);
  // The function finishes; the object's next pass, the late one of the same frame, clears it instead of calling.
  Frames(1);
  EXPECT_EQ(Eval<std::string>("table.concat(log)"), "u");
  EXPECT_EQ(ObjectManager::RunCount(), 2);
  Frames(1);
  EXPECT_EQ(Eval<std::string>("table.concat(log)"), "u");
  EXPECT_EQ(ObjectManager::RunCount(), 0);
}

TEST_F(BaseObjectTest, ClearingThePerFrameFunctionStopsTheTimersAndAFixedObjectGetsTheStep) {
  Engine::Time::SetFixedStep(0.25f);
  Lua().Run(R"(
    ticks, steps = 0, {}
    object = BaseObject()
    object:SetUpdateTimer(function() end)
    object:AddTimer(0.25, function() ticks = ticks + 1 return 0 end)
    fixed = BaseObject()
    fixed:SetFixedUpdateTimer(function(step) steps[#steps + 1] = step end)
  )");
  Frames(2);
  EXPECT_EQ(Eval<int64_t>("ticks"), 2);
  EXPECT_DOUBLE_EQ(Eval<double>("steps[1]"), 0.25);
  Lua().Run("object:SetUpdateTimer(nil)");
  Frames(3);
  EXPECT_EQ(Eval<int64_t>("ticks"), 2);
  Lua().Run("object:StartFrameUpdate()");
  Frames(1);
  EXPECT_EQ(Eval<int64_t>("ticks"), 3);
}

TEST_F(BaseObjectTest, APassRunFromInsideAPassLeavesTheListItWalksAlone) {
  // The first object leaves the list and then runs a pass of its own from inside its call: that pass must not take
  // the object's entry out from under the pass that is walking it.
  Lua().Run(R"(
    calls = 0
    local nested = false
    for i = 1, 3 do BaseObject():SetUpdateTimer(function() calls = calls + 1 end) end
    local first = BaseObject()
    first:SetUpdateTimer(function(dt)
      first:SetUpdateTimer(nil)
      if not nested then
        nested = true
        ObjectManager.Instance:Update(dt)
      end
    end)
  )");
  Frames(2);
  EXPECT_EQ(Eval<int64_t>("calls"), 3 + 3 + 3);  // the outer pass, the nested one and the next frame's
  EXPECT_EQ(ObjectManager::RunCount(), 3);
}

TEST_F(BaseObjectTest, DestroyingTheLoopDisposesEveryObjectAndLeavesNoManager) {
  Lua().Run(R"(
    object = BaseObject()
    object:SetUpdateTimer(function() end)
    object:SetLateUpdateTimer(function() end)
  )");
  EXPECT_EQ(ObjectManager::RunCount(), 2);
  Engine::EngineObject::DestroyNow(node);
  EXPECT_FALSE(ObjectManager::GetInstance());
  EXPECT_EQ(ObjectManager::RunCount(), 0);
  // Without a manager an object gets no work.
  EXPECT_EQ(Eval<int64_t>("BaseObject():AddTimer(1, function() end)"), 2);
  EXPECT_EQ(ObjectManager::RunCount(), 0);
}

}  // namespace
}  // namespace Orrin::Script
