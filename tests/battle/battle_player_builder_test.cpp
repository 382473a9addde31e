// The builder as the scripts use it: participants, the layout and background choice and the battle's structure.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle_player.h"
#include "bridge/lua_machine.h"
#include "core/log.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {
namespace {

// Drives the player's building calls from Lua and checks, mostly inside the scripts, what they
// leave in its lists and loaders. The fixture creates one player in a fresh Lua machine and keeps
// it in a global, so that later chunks can reach it. Registering fills the role and weapon tables
// and the occupied slots, the structural calls add episodes and move CurrentAction, and
// ClearBattle returns everything to the factory's pools. No frames are run and nothing is loaded,
// so the tests see only the state that building sets up.
class BattleBuilder : public ::testing::Test {
 protected:
  BattleBuilder() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    AddLogListener(listener);
    // These names are globals because each Run is a chunk of its own and its locals end with it.
    // The host's lists start at 0 in Lua as well, so occupied walks from 0 to the length minus 1;
    // with slots 0 and 6 taken it returns "0,6".
    lua.Run(R"(
      Battle = Host.Orrin.Battle
      player = Host.Engine.SceneObject("battle"):AddComponent(Battle.BattlePlayer)
      function occupied()
        local slots = {}
        for i = 0, #player.layoutLoader.layout - 1 do
          if player.layoutLoader.layout[i] then slots[#slots + 1] = i end
        end
        return table.concat(slots, ",")
      end
    )");
  }
  ~BattleBuilder() override { RemoveLogListener(listener); }
  void Run(std::string_view code) { lua.Run(code, "test"); }

  Bridge::LuaMachine lua;
  // Collects messages of every type, one per line, so a test can look for a text that must be
  // there and also for one that must not.
  std::string logged;
  LogListener listener = [this](const std::string& message, const std::string&, LogType) { logged += message + "\n"; };
};

TEST_F(BattleBuilder, ParticipantsAndTheirData) {
  // Only actors take a slot, so the weapon and the summoned pair leave "0,6" unchanged.
  // Registering id 1 again at slot 3 must fail without side effects: the first role stays and slot
  // 3 remains free. An mp maximum of 0 is stored as 1, while the hp maximum of 800 is kept.
  Run(R"(
    player:RegisterActor(1, 0, "chars/a")
    player:RegisterActor(7, 6, "chars/b")
    player:RegisterWeapon(13)
    player:RegisterSummoned(9, true, true)
    assert(occupied() == "0,6", occupied())
    assert(player.roles[9] ~= player.weapons[9], "a summoned actor and weapon are two participants")
    assert(player.roles[1].res == "chars/a" and player.roles[1].position == 0 and player.weapons[13].id == 13)
    assert(player.roles[1].player == player)

    local first = player.roles[1]
    local ok, err = pcall(player.RegisterActor, player, 1, 3, "chars/c")
    assert(not ok and tostring(err):find("already registered"), tostring(err))
    assert(player.roles[1] == first and occupied() == "0,6")
    assert(not pcall(player.RegisterWeapon, player, 13))
    assert(not pcall(player.RegisterSummoned, player, 9, false, true))

    player:SetActorHudData(1, 500, 20, 800, 0, 12, "red", false, 2, true)
    local hud = player.roles[1].hudData
    assert(hud.hp == 500 and hud.hp_max == 800 and hud.mp_max == 1 and hud.level == 12 and hud.layerCount == 2)
    player:SetActorHudData(13, 1, 1, 1, 1, 1, "weapon", false, 1, false)
    assert(player.weapons[13].hudData.level == 0, "weapons take no HUD data")
    player:SetActorBossHpData(1, 1000, 600)
    assert(#hud.bossHpData.data == 1)
    player:SetActorBubbleData(7, "Hero", 5, "one", "two", 3, "hello")
    assert(player.roles[7].bubbleData.valid)

    assert(player:GetRole(7, true) == player.roles[7] and player:GetWeapon(13, false) == player.weapons[13])
    assert(player:GetRole(13, false) == nil and player:GetWeapon(99, true) == nil and player:GetRole(98, true) == nil)
  )");
  // The second argument of the lookups decides whether a miss is logged. Ids 99 and 98 were asked
  // for with true, and each lookup has its own wording.
  EXPECT_NE(logged.find("No weaponPal in battle which id == 99"), std::string::npos) << logged;
  EXPECT_NE(logged.find("No pal in battle which id == 98"), std::string::npos) << logged;
  // Id 13 exists only as a weapon, so GetRole finds nothing, but it was asked with false and the
  // miss stays silent.
  EXPECT_EQ(logged.find("id == 13"), std::string::npos) << logged;
}

TEST_F(BattleBuilder, BeginningChoosesTheLayoutAndForgetsTheBackground) {
  // Without an argument the path becomes "auto" and the layout id -1; a number keeps "auto" and
  // sets the id; a string becomes the path and puts the id back to -1. The background is set again
  // before the last form, since the first has already cleared it. SetLayout sets path and id
  // together.
  Run(R"(
    local loader, background = player.layoutLoader, player.backgroundLoader
    player.CurrentRound = 4
    player:SetBackground("bg/forest")
    player:BattleBegin()
    assert(player.CurrentRound == 0 and loader.path == "auto" and loader.layoutID == -1 and background.path == nil)
    player:BattleBegin(5)
    assert(loader.path == "auto" and loader.layoutID == 5)
    player:SetBackground("bg/forest")
    player:BattleBegin("maps/arena")
    assert(loader.path == "maps/arena" and loader.layoutID == -1 and background.path == nil)
    player:SetLayout("maps/cave", 3)
    assert(loader.path == "maps/cave" and loader.layoutID == 3)
  )");
}

TEST_F(BattleBuilder, StructuralStepsBecomeTheCurrentAction) {
  // Each step goes to the end of its own list: intro and container to prelude, round start and
  // round end to episodes, the outro to postlude. EndSkill only empties CurrentAction; the round
  // it pointed to stays in episodes, which is why the list ends with two entries.
  Run(R"(
    local called = 0
    player:SetupPrelude("timelines/intro")
    local intro = player.prelude[0]
    assert(intro.res == "timelines/intro" and player.CurrentAction == intro and intro.player == player)
    player:SetupContainer(function() called = called + 1 end)
    assert(player.prelude[1].action ~= nil and player.CurrentAction == player.prelude[1])
    player:RoundStart(5)
    local round = player.episodes[0]
    assert(player.CurrentAction == round)
    player:EndSkill()
    assert(player.CurrentAction == nil)
    player:RoundEnd()
    player:SetupPostlude("timelines/outro")
    assert(#player.episodes == 2 and player.postlude[0].res == "timelines/outro")
  )");
}

TEST_F(BattleBuilder, ASecondBattleOfTheSameSizeTakesEverythingFromThePools) {
  // One build makes five objects: an actor, a weapon, a prelude step and two round steps. The
  // table first keeps them alive across ClearBattle, so an object found in old really is a reused
  // one. The second build must ask for the same numbers, as a larger battle would need new
  // objects.
  Run(R"(
    local function build()
      player:BattleBegin()
      player:RegisterActor(1, 0, "chars/a")
      player:RegisterWeapon(13)
      player:SetupPrelude("timelines/intro")
      player:RoundStart(1)
      player:RoundEnd()
      return {player.roles[1], player.weapons[13], player.prelude[0], player.episodes[0], player.episodes[1]}
    end
    local first = build()
    player:ClearBattle()
    assert(#player.roles + #player.weapons + #player.prelude + #player.episodes == 0)
    assert(first[1].player == nil and first[3].player == nil, "pooled objects belong to nobody")
    assert(occupied() == "", "clearing forgets the occupied slots, loaded or not")
    local second = build()
    -- Participants come back in the order they went (actors, then weapons), so an actor may get a weapon's object.
    local old = {}
    for _, object in ipairs(first) do old[object] = true end
    for i, object in ipairs(second) do assert(old[object], "object " .. i .. " is new") end
    assert(second[1].player == player and second[3].player == player)
  )");
}

TEST_F(BattleBuilder, ScriptsTakeEpisodesFromThePoolsByClass) {
  // A returned episode loses its player, and the pool works as a stack. When a class is passed to
  // DestroyEpisode, the episode is filed under that class instead of its own, so a skill filed
  // under Episode comes back for Episode. This holds only for a class the episode derives from; an
  // unrelated one raises an error, as does creating something that is not an episode.
  Run(R"(
    local factory = player.factory
    local hud = factory:CreateEpisode(Battle.EpisodeHud, player)
    assert(hud.player == player and hud.caster == 0)
    factory:DestroyEpisode(hud)
    assert(hud.player == nil)
    assert(factory:CreateEpisode(Battle.EpisodeHud, player) == hud, "the episode returned last comes back")
    -- Filed under a base class, an episode is handed out for that class; the host's generic form shares the pools.
    local skill = factory:CreateEpisode(Battle.EpisodeAction, player)
    factory:DestroyEpisode(Battle.Episode, skill)
    assert(factory:CreateEpisode(Battle.Episode, player) == skill)
    for _, bad in ipairs({Battle.BattlePlayer, Battle.Role}) do
      local ok, err = pcall(factory.CreateEpisode, factory, bad, player)
      assert(not ok and tostring(err):find("is not an episode class"), tostring(err))
    end
    assert(not pcall(factory.DestroyEpisode, factory, Battle.EpisodeHud, skill), "a skill is no HUD episode")
  )");
}

}  // namespace
}  // namespace Orrin::Battle
