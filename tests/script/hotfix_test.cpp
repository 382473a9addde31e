/*
 * Checks the reserve classes of Orrin.Hotfix: components whose callbacks scripts fill, data assets
 * whose operations scripts replace through Host.SetHook, and a graphic that reports clicks. The
 * callback and hook checks run as Lua asserts against the Host tables. The routine and click
 * checks build their objects in C++, and the click test then hands its graphic to Lua as a global,
 * so that both sides act on the same object.
 */
#include <gtest/gtest.h>

#include "engine/canvas/event_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "script/hotfix_components.h"
#include "script/hotfix_scriptables.h"
#include "script/hotfix_ui.h"
#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

using HotfixTest = Testing::ScriptTest;

// The object starts inactive so that handlers can be registered before the component's creation
// step runs. That step replaces the integer callback, so the early handler is lost, while the
// string handler survives and gives s:a. Handlers form a list that allows duplicates: after twice,
// other, twice, one removal takes the last twice and leaves twice:2 other:2.
TEST_F(HotfixTest, ReserveComponentsKeepTheirHandlersAsScriptsRegisterThem) {
  // Removal goes by function identity. Each call of hear makes a new closure, so unregistering
  // hear("s") matches nothing. Assigning to StrCallback replaces the whole list, which is why only
  // assigned:b is heard afterwards.
  Lua().Run(R"(
    heard = {}
    local function hear(tag) return function(value) heard[#heard + 1] = tag .. ":" .. tostring(value) end end
    local node = Host.Engine.SceneObject("reserve")
    node:SetActive(false)
    reserve = node:AddComponent(Host.Orrin.Hotfix.HotfixComponent7)
    assert(reserve.StrCallback == nil and reserve.IntCallback == nil)
    reserve:RegisterIntFunc(hear("early"))
    reserve:RegisterStrFunc(hear("s"))
    node:SetActive(true)   -- creation leaves the integer callback with its one do-nothing handler
    reserve.IntCallback(1)
    reserve.StrCallback("a")
    assert(table.concat(heard, " ") == "s:a", table.concat(heard, " "))

    heard = {}
    local twice, other = hear("twice"), hear("other")
    reserve:RegisterIntFunc(twice)
    reserve:RegisterIntFunc(other)
    reserve:RegisterIntFunc(twice)
    reserve:UnRegisterIntFunc(twice)
    reserve:UnRegisterIntFunc(hear("never registered"))
    reserve.IntCallback(2)
    assert(table.concat(heard, " ") == "twice:2 other:2", table.concat(heard, " "))

    heard = {}
    reserve:UnRegisterStrFunc(hear("s"))
    reserve.StrCallback = hear("assigned")
    reserve.StrCallback("b")
    reserve.StrCallback = nil
    assert(reserve.StrCallback == nil and table.concat(heard, " ") == "assigned:b")
    reserve.intList:Add(5)
    assert(reserve.intList[0] == 5)
  )",
            "checks");
}

// A hook receives the asset as self, so with i1 at 2 it returns 2 + 40 = 42, while
// HotfixScriptable3 keeps its default of 0.
TEST_F(HotfixTest, ReserveDataAssetsHaveSlotsOfTheirOwnAndARoutineOfOneFrame) {
  Lua().Run(R"(
    local Hotfix = Host.Orrin.Hotfix
    local two, three = Hotfix.HotfixScriptable2(), Hotfix.HotfixScriptable3()
    assert(two:Func1() == 0 and three:Func1() == 0)
    Host.SetHook("Orrin.Hotfix.HotfixScriptable2", "Func1", function(self) return self.i1 + 40 end)
    two.i1 = 2
    assert(two:Func1() == 42 and three:Func1() == 0)
    local list = Hotfix.HotfixObjectList()
    list.config:Add(two)
    assert(list.config[0] == two and list:Func1() == 0)
  )",
            "checks");
  // The asset only supplies the routine. HotfixComponent9 on the node starts it, and the node's
  // transform is passed in as its argument.
  Ref<Engine::SceneObject> node = New<Engine::SceneObject>("runner");
  Ref<Hotfix::HotfixScriptable1> asset = New<Hotfix::HotfixScriptable1>();
  Ref<Engine::Component> runner = node->GetTransform();
  Ref<Engine::RoutineHandle> routine =
      node->AddComponent<Hotfix::HotfixComponent9>()->StartRoutine(asset->RoutineFunc(runner));
  EXPECT_TRUE(routine->IsAlive());
  // One frame is enough to finish the routine, so it must be alive before this call and ended
  // after it.
  Frames(1);
  EXPECT_FALSE(routine->IsAlive());
}

// The seven share their operations' code, so a slot filled for one must reach that class alone, and each keeps
// the fields of its own.
TEST_F(HotfixTest, EveryReserveDataAssetHasItsOwnSlotsAndFields) {
  // Two passes catch a slot that leaks into another class. First only class 2 is hooked and the
  // other seven must still give 0; then all eight get a hook that returns 10 times their place,
  // and clearing class 2 must leave 10, 30, 40 and so on up to 80. Lua makes a new i for each turn
  // of the loop, so each hook keeps its own number. The 0.1 check tells the float widths apart,
  // since Lua's 64-bit 0.1 changes when stored in 32 bits.
  Lua().Run(R"(
    local Hotfix = Host.Orrin.Hotfix
    -- A field of each and a value it takes; 1 and 3 hold 32-bit floats, 4 to 7 64-bit ones.
    local fields = {
      {"HotfixScriptable1", "objectList"}, {"HotfixScriptable2", "vector"}, {"HotfixScriptable3", "floatList"},
      {"HotfixScriptable4", "colorList"}, {"HotfixScriptable5", "vecList"}, {"HotfixScriptable6", "vecList"},
      {"HotfixScriptable7", "vecList"}, {"HotfixObjectList", "config"},
    }
    local assets = {}
    for i, entry in ipairs(fields) do
      local asset = Hotfix[entry[1]]()
      assert(asset[entry[2]] ~= nil, entry[1] .. " lacks " .. entry[2])
      assets[i] = asset
    end
    assets[3].floatList:Add(0.1)
    assets[4].floatList:Add(0.1)
    assert(assets[3].floatList[0] ~= 0.1 and assets[4].floatList[0] == 0.1)
    assert(not pcall(function() return assets[3].i1 end), "HotfixScriptable3 has no i1")

    Host.SetHook("Orrin.Hotfix.HotfixScriptable2", "Func1", function() return 2 end)
    for i, asset in ipairs(assets) do
      assert(asset:Func1() == (i == 2 and 2 or 0), fields[i][1] .. " heard the hook of HotfixScriptable2")
    end
    for i, entry in ipairs(fields) do
      Host.SetHook("Orrin.Hotfix." .. entry[1], "Func1", function() return 10 * i end)
    end
    Host.ClearHook("Orrin.Hotfix.HotfixScriptable2", "Func1")
    for i, asset in ipairs(assets) do
      assert(asset:Func1() == (i == 2 and 0 or 10 * i), fields[i][1] .. " gave " .. asset:Func1())
    end

    -- The engine calls the destroy operation through the data asset's own, and reaches the hook of that class only.
    destroyed = {}
    for _, name in ipairs({"HotfixScriptable4", "HotfixScriptable5"}) do
      Host.SetHook("Orrin.Hotfix." .. name, "OnDestroy", function(self) destroyed[#destroyed + 1] = name end)
    end
    Host.ClearHook("Orrin.Hotfix.HotfixScriptable5", "OnDestroy")
    Host.Engine.EngineObject.DestroyNow(assets[5])
    Host.Engine.EngineObject.DestroyNow(assets[4])
    assert(table.concat(destroyed, " ") == "HotfixScriptable4", table.concat(destroyed, " "))
  )",
            "checks");
}

TEST_F(HotfixTest, TheReserveGraphicReportsClicksInItsOwnSpace) {
  Ref<Engine::SceneObject> node = New<Engine::SceneObject>("clickable");
  Ref<Engine::RectTransform> rect = node->AddComponent<Engine::RectTransform>();
  rect->SetSizeDelta({50.0f, 50.0f});
  rect->SetPosition({100.0f, 100.0f, 0.0f});
  Ref<Hotfix::HotfixUI1> graphic = node->AddComponent<Hotfix::HotfixUI1>();
  std::vector<Engine::Vector2> points;
  graphic->onMouseClick->AddListener([&](Engine::Vector2 point) { points.push_back(point); });
  Ref<Engine::PointerEvent> click = New<Engine::PointerEvent>();
  // The handler is called directly, not through the event system. The reported point is the click
  // less the rectangle's position: (90, 95) less (100, 100) gives (-10, -5).
  for (Engine::Vector2 at : {Engine::Vector2{100.0f, 100.0f}, Engine::Vector2{90.0f, 95.0f}}) {
    click->position = at;
    graphic->OnPointerClick(click);
  }
  // An ASSERT, because the indexing below would run past the end if a click went missing.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FLOAT_EQ(points[0].x, 0.0f);
  EXPECT_FLOAT_EQ(points[0].y, 0.0f);
  EXPECT_FLOAT_EQ(points[1].x, -10.0f);
  EXPECT_FLOAT_EQ(points[1].y, -5.0f);
  EXPECT_TRUE(graphic->AcceptsHit({100.0f, 100.0f}, nullptr));
  // Clearing the event from Lua leaves the C++ object without one, so the next click must pass
  // quietly and the count stays at 2.
  Lua().SetGlobal("graphic", graphic);
  Lua().Run("graphic.onMouseClick = nil");
  graphic->OnPointerClick(click);  // nothing to raise
  EXPECT_EQ(points.size(), 2u);
}

}  // namespace
}  // namespace Orrin::Script
