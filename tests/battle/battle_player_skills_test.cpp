// Skills as the scripts describe them, and the timeline's way back into the player: hits, deaths, "OnNext" and the
// scripts' own callbacks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle_player.h"
#include "battle/episode_action.h"
#include "battle/episode_dim.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "bridge/lua_machine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {
namespace {

// Each test gets a new machine with one BattlePlayer under the global `player`. Checks run either
// as `assert` inside the script, where a failure raises an error out of Run, or through `note`,
// whose texts Seen() joins with spaces in call order.
class BattleSkills : public ::testing::Test {
 protected:
  BattleSkills() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    // The names set here are globals, so the chunks a test runs later in the same machine can
    // still reach `Battle`, `player` and `note`. The member `lua` is built before the constructor
    // body, so it can be used here.
    lua.Run(R"(
      Battle = Host.Orrin.Battle
      player = Host.Engine.SceneObject("battle"):AddComponent(Battle.BattlePlayer)
      seen = {}
      function note(text) seen[#seen + 1] = tostring(text) end
      function seenText() return table.concat(seen, " ") end
    )",
            "skills");
  }
  void Run(std::string_view code) { lua.Run(code, "test"); }
  std::string Seen() { return lua.Run("return seenText()")[0].As<std::string>(); }

  Bridge::LuaMachine lua;
};

// Event names match by exact case, and hit and death events reach an episode only if it is an
// action: "onhit" and a plain Battle.Episode() leave no trace in the expected text. The Lua
// callback differs, since it also fires for a plain episode, with nothing added to its text.
TEST_F(BattleSkills, TheTimelineEntryDispatchesHitsDeathsAndCallbacks) {
  // The hooks record which segment the parameter was parsed to. The role is set by hand on each
  // skill because BeginSkill is given only the caster's id.
  Run(R"(
    Host.SetHook("Orrin.Battle.EpisodeAction", "OnHit", function(self, segment) note("hit" .. segment) end)
    Host.SetHook("Orrin.Battle.EpisodeAction", "OnDie", function(self) note("die") end)
    player:RegisterActor(3, 0, "heroes/knight")
    player:BeginSkill(3, {7, 9}, "skills/slash")
    local skill = player.episodes[0]
    skill.role = player.roles[3]
    for _, param in ipairs({"", " 2 ", "x", "99999999999"}) do player:OnEventEpisode("OnHit", param, skill) end
    player:OnEventEpisode("OnHit", nil, skill)
    player:OnEventEpisode("onhit", "1", skill)
    player:OnEventEpisode("OnHit", "1", Battle.Episode())
    player:OnEventEpisode("OnDie", nil, skill)
    player:OnEventEpisode("OnDie", nil, Battle.Episode())

    player:RegisterOnLuaCallbackHandler(note)
    player:OnEventEpisode("OnLuaCallback", "shake", skill)
    player:BeginSkill(3, "skills/guard")
    local untargeted = player.episodes[1]
    untargeted.role = player.roles[3]
    player:OnEventEpisode("OnLuaCallback", "shake", untargeted)
    player:AppendSegmentTarget({5})
    player:OnEventEpisode("OnLuaCallback", nil, untargeted)
    player:OnEventEpisode("OnLuaCallback", "shake", Battle.Episode())
  )");
  // The five hit texts come from "", " 2 ", "x", "99999999999" and nil: blanks around a number are
  // ignored, and whatever does not fit a segment number counts as 0. The callback text is the
  // parameter, "#" and the caster, then "#" and the targets of segment 0. Skill 3 with {7, 9}
  // gives shake#3#7,9, without targets shake#3, and with a nil parameter after {5} is appended
  // #3#5.
  EXPECT_EQ(Seen(), "hit0 hit2 hit0 hit0 hit0 die shake#3#7,9 shake#3 #3#5 shake");
}

// Steps go to the action that is current when they are appended, so the order of calls decides the
// owner. After EndSkill no action is current: the append calls then return nil where a result is
// checked, and neither episodes nor targets grow.
TEST_F(BattleSkills, SegmentsTargetsAndTheCurrentAction) {
  // Episodes are indexed in call order: skill a is 0, the weapon change 1, skill b 2, the pause 3,
  // the cutscene 4 and skill c 5. A new call in between shifts the later indices. The weapon
  // change takes an index without becoming current, while the prelude step goes into its own list
  // and does become current. A bubble for segment -1 lands in viceAction, and one for segment 0 in
  // onHitAction[0].
  Run(R"(
    player:BeginSkill(1, {}, "skills/a")
    local a = player.episodes[0]
    assert(#a.targets == 1 and #a.targets[0] == 0, "an empty list is segment 0 without targets")
    assert(a.caster == 1 and a.res == "skills/a" and player.CurrentAction == a)
    player:AppendSegmentTarget({7, 8})
    assert(#a.targets == 2 and a.targets[1][1] == 8)
    player:AppendTalkingBubble(1, "vice", -1, 0)
    player:AppendTalkingBubble(1, "hit", 0, 3)
    player:AppendCountDamage(7, 1, 120, 1)
    assert(#a.viceAction == 1 and a.viceAction[0].text == "vice")
    assert(a.onHitAction[0][0].text == "hit" and a.onHitAction[1][0].damage == 120 and a.onHitAction[1][0].from == 1)
    local reaction = player:AppendAction(7, "skills/hurt", 1)
    assert(reaction.caster == 7 and a.onHitAction[1][1] == reaction and reaction.parent == a)

    player:WeaponPowerChangeBySegment(13, 1, 3, 2)
    local weapon = player.episodes[1]
    assert(weapon.caster == 13 and weapon.value == 3 and weapon.masterId == 1 and player.CurrentAction == a)
    assert(#a.onHitAction == 2)

    player:BeginSkill(2, "skills/b")
    assert(#player.episodes[2].targets == 0)
    player:AppendSegmentTarget({6})
    assert(#player.episodes[2].targets == 1, "its first appended list is segment 0")

    player:EndSkill()
    player:AppendHud(7, -5, 0, 0, 0, 1, 5)
    assert(player:AppendAction(7, "skills/hurt", 0) == nil and player:AppendMultiSegmentFloatText() == nil)
    player:AppendSegmentTarget({9})
    player:AppendMultiSegmentFloatTextInfo(1, "crit", "10", 0, 0, 0, nil, 0, "sum")
    assert(#player.episodes == 3 and #player.episodes[2].targets == 1)

    player:SetupSuspend(3, "ui/pause")
    local pause = player.episodes[3]
    assert(pause.caster == 3 and pause.res == "ui/pause" and player.CurrentAction == pause)
    player:SetupCutscene("cutscenes/talk")
    assert(player.episodes[4].res == "cutscenes/talk" and player.CurrentAction == player.episodes[4])

    -- A prelude step made while a skill is still open takes the next steps itself.
    player:BeginSkill(4, {1}, "skills/c")
    player:SetupPrelude("timelines/intro")
    player:AppendCountDamage(1, 4, 9, 0)
    assert(player.CurrentAction == player.prelude[0] and #player.episodes[5].onHitAction == 0)
  )");
}

// Per-hit steps keep the order of their calls within a segment. The multi-segment text is kept
// apart in multiSegmentAction, which is why the effect appended after it is steps[8] and not
// steps[9].
TEST_F(BattleSkills, PerHitStepsCarryTheirValues) {
  // The arguments are positional and mostly differ from each other, so a swapped pair shows up as
  // a wrong field. The compared fractions, such as 0.25 and 1.5, are exact in binary and can be
  // tested with ==; the delay of 0.1 is not compared.
  Run(R"(
    player:BeginSkill(1, {7}, "skills/a")
    local a = player.episodes[0]
    player:AppendHud(7, -30, 5, 2, 0, 1, 30)
    player:AppendFloatText(7, "crit", "-30", 0.25, 1.5, -2, 0)
    player:AppendAddBuff(7, 1203, "icons/burn", 0)
    player:AppendRemoveBuff(7, 1203, 0)
    player:AppendModifyMaxHp(7, 900, 0)
    player:AppendModifyHp(7, 450, 0)
    player:AppendRolePropChange(7, 0, 4, 1, 2, 3)
    player:AppendWinningStreak(1, 7, "fx/streak", 0.5, 1, 2, 0)
    local multi = player:AppendMultiSegmentFloatText()
    player:AppendMultiSegmentFloatTextInfo(7, "crit", "10", 0.1, 0, 1, multi, 0, "sum")
    local steps = a.onHitAction[0]
    local hud, text, add, remove, maxhp, hp, prop, streak =
      steps[0], steps[1], steps[2], steps[3], steps[4], steps[5], steps[6], steps[7]
    assert(hud.caster == 7 and hud.deltaHP == -30 and hud.deltaMP == 5 and hud.deltaSP == 2 and hud.from == 1 and hud.dmg == 30)
    assert(text.style == "crit" and text.text == "-30" and text.delay == 0.25 and text.offset.x == 1.5 and text.offset.y == -2)
    assert(add.buffId == 1203 and add.icon == "icons/burn" and add.operation == Battle.BuffOperation.Add)
    assert(remove.operation == Battle.BuffOperation.Remove and remove.caster == 7)
    assert(maxhp.maxhp == 900 and hp.hp == 450)
    assert(prop.casterID == 7 and prop.propId == 4 and prop.prop3 == 3)
    assert(streak.targetId == 7 and streak.assetPath == "fx/streak" and streak.delayTime == 0.5 and streak.offsetY == 2)
    player:AppendBuffFx(7, "fx/burn", 0)
    player:AppendAddSustainedBuffFx(7, 12, 2, "fx/aura", 0)
    player:AppendRemoveSustainedBuffFx(7, 12, 2, 0)
    local fx, aura, gone = steps[8], steps[9], steps[10]
    assert(fx.id == 7 and fx.res == "fx/burn" and fx.dimRenderer == player.dimPlaneRenderer)
    assert(aura.id == 7 and aura.buffId == 12 and aura.buffLevel == 2 and aura.res == "fx/aura")
    assert(aura.operation == Battle.BuffOperation.Add)
    assert(gone.res == nil and gone.operation == Battle.BuffOperation.Remove)
    assert(#a.multiSegmentAction == 1 and a.multiSegmentAction[0] == multi)
    assert(multi.mutiSegmentInfo[0].multiStyle == "sum" and multi.mutiSegmentInfo[0].offset.y == 1)
  )");
}

// List behaves as a shared handle, not as a value: the step sees what the caller does to the list
// afterwards. Code that reuses one list for several dim steps would change the earlier ones too.
TEST_F(BattleSkills, ADimStepKeepsTheCallersList) {
  const Ref<BattlePlayer> player = lua.Run("return player")[0].As<Ref<BattlePlayer>>();
  player->BeginSkill(1, List<uint32_t>{7}, "skills/a");
  List<uint32_t> lit{7, 8};
  const Ref<EpisodeDim> dim = player->AppendDimEffect(1, lit, EpisodeDim::Operation::Light, 0);
  ASSERT_TRUE(dim);
  // The list had two ids when the step was made. The third, added only now, is counted through the
  // step as well, which a copy would not show.
  lit.Add(9);
  EXPECT_EQ(dim->targetIdList.Count(), 3);
  EXPECT_EQ(dim->operation, EpisodeDim::Operation::Light);
  EXPECT_EQ(dim->caster, 1u);
  EXPECT_EQ(dim->dimRenderer, player->dimPlaneRenderer);
  // Ending the skill leaves no action to append to, so the same call as above now returns null.
  player->EndSkill();
  EXPECT_FALSE(player->AppendDimEffect(1, lit, EpisodeDim::Operation::Dim, 0));
}

}  // namespace
}  // namespace Orrin::Battle
