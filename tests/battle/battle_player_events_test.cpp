// The battle player's events and small operations as the scripts use them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle_player.h"
#include "bridge/lua_machine.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {
namespace {

// Checks from Lua how the player raises events and which state its small operations change.
// Handlers write what they receive into the global list seen through note, and the C++ side
// compares the joined text, so order and number of calls are checked together. The list is never
// emptied within a test, which means a later comparison repeats the earlier entries. Subscribing
// comes before firing throughout: an event raised with no handler leaves no trace in the text.
class BattlePlayerEvents : public ::testing::Test {
 protected:
  BattlePlayerEvents() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    lua.Run(R"(
      Battle = Host.Orrin.Battle
      node = Host.Engine.SceneObject("battle")
      player = node:AddComponent(Battle.BattlePlayer)
      seen = {}
      function note(text) seen[#seen + 1] = tostring(text) end
      function seenText() return table.concat(seen, " ") end
    )");
  }
  // Joins the entries with single spaces and reads the first value the chunk returns. An entry
  // that itself contained a space could not be told from two entries.
  std::string Seen() { return lua.Run("return seenText()")[0].As<std::string>(); }
  void Run(const char* code) { lua.Run(code); }

  Bridge::LuaMachine lua;
};

TEST_F(BattlePlayerEvents, RoundsWeaponPowerAndRoleProperties) {
  // Three round starts with no subscriber leave CurrentRound at 0, so the first one heard is round
  // 1. The first power change, -5 for 14, comes before its handler is registered and is lost. The
  // round start after unregistering adds nothing to the text.
  Run(R"(
    assert(Battle.BattlePlayer.Instance == player)
    for _ = 1, 3 do player:FireRoundStart() end
    assert(player.CurrentRound == 0, "no subscriber, no round")
    player:RegisterRoundEventHandler(note)
    player:FireRoundStart()
    player:FireRoundStart()
    player:FireWeaponPowerChanged(-5, 14)
    player:RegisterWeaponPowerEventHandler(note)
    player:FireWeaponPowerChanged(35, 13)
    player:RegisterRolePropChangedHandler(function(caster, id, a, b, c) note(caster .. ":" .. id .. ":" .. a + b + c) end)
    player:RolePropChanged(7, 2, 1, 2, 3.5)
    player:UnRegisterRoundEventHandler(note)
    player:UnRegisterWeaponPowerEventHandler(note)
    player:FireRoundStart()
  )");
  // The property id was passed as 2 but reaches the handler as a floating-point number, hence 2.0;
  // the three values add up to 1 + 2 + 3.5 = 6.5.
  EXPECT_EQ(Seen(), "1 2 35#13 7:2.0:6.5");
  // Registering again after leaving works, and a negative power reaches the handler unchanged.
  lua.Run("player:RegisterWeaponPowerEventHandler(note); player:FireWeaponPowerChanged(-5, 14)");
  EXPECT_EQ(Seen(), "1 2 35#13 7:2.0:6.5 -5#14");
  lua.Run("player:UnRegisterWeaponPowerEventHandler(note)");
}

TEST_F(BattlePlayerEvents, HandlersStackAndLeaveOneAtATime) {
  // A handler registered twice is called twice, and each removal takes away one entry.
  // RequireBubbleText returns the answer of the handler added last: with first, last, first that
  // is first3. Removing first then takes its latest entry and leaves first, last, which gives
  // last4; taking the earliest entry would have given first4. With no handler left the result is
  // nil.
  Run(R"(
    player:RegisterBattleEventHandler(note)
    player:RegisterBattleEventHandler(note)
    Battle.BattleEvent.OnBattleEvent("twice")
    player:UnRegisterBattleEventHandler(note)
    Battle.BattleEvent.OnBattleEvent("once")
    player:UnRegisterBattleEventHandler(note)
    Battle.BattleEvent.OnBattleEvent("never")

    assert(Battle.BattleEvent.RequireBubbleText(3) == nil)
    local first = function(id) return "first" .. id end
    local last = function(id) return "last" .. id end
    player:RegisterRequireBubbleTextHandler(first)
    player:RegisterRequireBubbleTextHandler(last)
    player:RegisterRequireBubbleTextHandler(first)
    note(Battle.BattleEvent.RequireBubbleText(3))
    player:UnRegisterRequireBubbleTextHandler(first)
    note(Battle.BattleEvent.RequireBubbleText(4))
    player:UnRegisterRequireBubbleTextHandler(last)
    player:UnRegisterRequireBubbleTextHandler(first)
    assert(#Battle.BattleEvent.OnRequireBubbleText == 0)

    -- The events the battle never raises, and the one the assistants hear, are still the scripts' to use.
    local tapped = function(node) note(node == nil and "tap" or "node") end
    player:RegisterClickNodeHandlerr(tapped)
    Battle.BattleEvent.OnClickNodeHandler(nil)
    player:UnRegisterClickNodeHandler(tapped)
    Battle.BattleEvent.OnClickNodeHandler(nil)
    local bound = function(director, timeline, skill) note("bound") end
    Battle.BattleEvent.OnRoundActionBind:Add(bound)
    Battle.BattleEvent.OnRoundActionBind(nil, nil, nil)
    Battle.BattleEvent.OnRoundActionBind:Remove(bound)
  )");
  EXPECT_EQ(Seen(), "twice twice once first3 last4 tap bound");
}

TEST_F(BattlePlayerEvents, TheTimelineEntryIsExactAndOnNextOnlyCountsTheAwaitedEpisode) {
  // The flag stays false for a name in the wrong case, an unknown name, another episode and no
  // episode at all; none of these raises an error. It becomes true only when the exact name
  // arrives together with the episode held in playingAction.
  Run(R"(
    local awaited, other = Battle.Episode(), Battle.Episode()
    player.playingAction = awaited
    player:OnEventEpisode("onnext", "", awaited)
    player:OnEventEpisode("NoSuchEvent", nil, awaited)
    assert(not player.canPlayNext, "names are case-sensitive")
    player:OnEventEpisode("OnNext", nil, other)
    assert(not player.canPlayNext, "only the awaited episode counts")
    player:OnEventEpisode("OnNext", nil, nil)
    assert(not player.canPlayNext)
    player:OnEventEpisode("OnNext", nil, awaited)
    assert(player.canPlayNext)
  )");
}

TEST_F(BattlePlayerEvents, TheRandomSourceAndSmallSetters) {
  // Drawing before a seed is set raises an error that names the call needed first.
  // InitializeRandom replaces the source, so the draw after -1 begins a new sequence, and a
  // negative seed is accepted.
  Run(R"(
    local ok, err = pcall(player.RandomRange, player, 0, 100)
    assert(not ok and tostring(err):find("InitializeRandom"), tostring(err))
    player:InitializeRandom(42)
    for _ = 1, 3 do note(player:RandomRange(0, 100)) end
    player:InitializeRandom(-1)
    note(player:RandomRange(0, 100))
    player:SetBubbleFontSize(30)
    assert(player.fontSize == 30)
    player.EnableInterruptSkillBySelf = true
    assert(player.bInterruptSkillBySelf)
    local step = Battle.Episode()
    player.CurrentAction = step
    assert(player.currentAction == step)
    player:AppendEpisode(step)
    assert(#player.episodes == 1 and player.CurrentAction == step)
    player.mask = Host.Engine.SceneObject("mask")
    player:SetMaskEnable(false)
    assert(not player.mask:IsActiveSelf())
  )");
  // The first three numbers belong to seed 42 and the last to seed -1. They pin the generator's
  // exact output, so a change in how a range is drawn shows up here.
  EXPECT_EQ(Seen(), "83 62 95 4");
}

TEST_F(BattlePlayerEvents, ClosingForgetsTheInstance) {
  // The newest player becomes the instance. Destroying the older one still sets Instance to nil,
  // although it pointed to the second, while activeList loses only the destroyed player and the
  // second moves to index 0.
  Run(R"(
    assert(#Battle.BattlePlayer.activeList == 1)
    local second = Host.Engine.SceneObject("second"):AddComponent(Battle.BattlePlayer)
    assert(Battle.BattlePlayer.Instance == second and #Battle.BattlePlayer.activeList == 2)
    Host.Engine.EngineObject.DestroyNow(node)
    assert(Battle.BattlePlayer.Instance == nil, "closing always clears the instance")
    assert(#Battle.BattlePlayer.activeList == 1 and Battle.BattlePlayer.activeList[0] == second)
    second:RegisterBattleEventHandler(note)
    second:Close()
    Battle.BattleEvent.OnBattleEvent("kept")
  )");
  // No play routine was ever started, so the subscribers stay.
  EXPECT_EQ(Seen(), "kept");
}

TEST_F(BattlePlayerEvents, CreationFindsTheCanvasTheDirectorAndTheDimPlane) {
  // The scene stays inactive until the director, the plane and the player are in place, so the
  // player is first active when there is something to find. The fixture's own player was created
  // before any of these objects and must still have none of them.
  Run(R"(
    local E = Host.Engine
    local ui = E.SceneObject("UIRoot")
    local below = E.SceneObject("CanvasBelowHUD")
    below:SetParent(ui, false)
    canvas = below:AddComponent(E.Canvas)
    local scene = E.SceneObject("scene")
    scene:SetActive(false)
    director = scene:AddComponent(E.Director)
    local plane = E.SceneObject("DimPlane")
    plane:SetParent(scene, false)
    renderer = plane:AddComponent(Battle.DimPlaneRenderer)
    ready = scene:AddComponent(Battle.BattlePlayer)
    scene:SetActive(true)
    assert(ready.UICanvas == canvas and ready.eventDirector == director)
    assert(ready.dimPlaneRenderer == renderer and not plane:IsActiveSelf(), "the plane starts hidden")
    assert(player.UICanvas == nil and player.dimPlaneRenderer == nil and player.eventDirector == nil)
    -- The table of timeline events holds exactly the four names.
    local names = {}
    for name in pairs(ready.internalHandlers) do names[#names + 1] = name end
    table.sort(names)
    note(table.concat(names, ","))
  )");
  // The names are sorted before joining because pairs gives no fixed order. Adding or renaming an
  // entry in internalHandlers changes this text.
  EXPECT_EQ(Seen(), "OnDie,OnHit,OnLuaCallback,OnNext");
}

}  // namespace
}  // namespace Orrin::Battle
