// A whole battle as the scripts build and load it: the seeded layout choice, the draws a replay repeats, the loading
// progress with weapons, and the camera fitted to the screen. Templates come through the scene-object pool from a
// stand-in for the asset loader that answers at the next frame, as the bundle loader does.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/scene_object_pool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_layout_descriptor.h"
#include "battle/battle_layout_directory.h"
#include "battle/battle_player.h"
#include "battle/battle_weapon_manager.h"
#include "battle/presentation/card_config.h"
#include "bridge/lua_machine.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"
#include "timeline/event_track.h"

namespace Orrin::Battle {
namespace {

using Engine::SceneObject;

constexpr int32_t kSlots = 12;

Ref<SceneObject> Child(const Ref<SceneObject>& parent, const std::string& name) {
  auto child = New<SceneObject>(name);
  child->SetParent(parent, false);
  return child;
}

/// Stands in for the asset loader: hands out the templates it was given by bundle name at the next frame.
struct TemplateLoader {
  std::map<std::string, Ref<SceneObject>> templates;

  Base::SceneObjectPool::AssetLoading Loading() {
    return {[this](const std::string& bundle, const std::string&, Base::ObjectCallback done) {
              Ref<Engine::EngineObject> found = templates.count(bundle) ? templates[bundle] : nullptr;
              Engine::Dispatcher::Post([done, found] { done(found); });
            },
            [](const std::string&, bool) {}};
  }
};

/// A layout as content authors one: the hub with its camera, twelve slot nodes each with a director and an audio
/// source, a descriptor mapping every slot to its own node, two weapon nodes, and the "Background" object.
Ref<SceneObject> LayoutTemplate() {
  auto root = New<SceneObject>("layout");
  root->SetActive(false);
  auto hub = root->AddComponent<BattleComponentHub>();
  hub->battleCamera = Child(root, "Camera")->AddComponent<Engine::Camera>();
  hub->battleCamera->orthographic = true;
  Child(root, "Background");
  auto rows = Child(root, "Node");
  auto actors = rows->AddComponent<BattleActorManager>();
  auto descriptor = rows->AddComponent<BattleLayoutDescriptor>();
  const auto node = [](const Ref<SceneObject>& parent, const std::string& name) {
    auto object = Child(parent, name);
    object->AddComponent<Engine::Director>();
    object->AddComponent<Engine::AudioSource>();
    return object->AddComponent<BattleActorNode>();
  };
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    auto slotNode = node(rows, "slot" + std::to_string(slot));
    slotNode->manager = actors;
    actors->nodeList.Add(slotNode);
    descriptor->nodeMap.Add(slot);
  }
  auto weaponRow = Child(root, "Weapons");
  auto weapons = weaponRow->AddComponent<BattleWeaponManager>();
  weapons->leftWeapon = node(weaponRow, "left");
  weapons->rightWeapon = node(weaponRow, "right");
  hub->actorManager = actors;
  hub->weaponManager = weapons;
  return root;
}

Ref<SceneObject> CharacterTemplate() {
  auto root = New<SceneObject>("knight");
  root->SetActive(false);
  root->AddComponent<CardConfig>();
  Child(root, "body")->AddComponent<Engine::SpriteRenderer>();
  return root;
}

/// A skill timeline of event clips: (time, event name, parameter), lasting `duration` seconds.
struct TimedEvent {
  double at;
  const char* name;
  const char* param;
};
Ref<Engine::TimelineAsset> EventTimeline(std::initializer_list<TimedEvent> events, double duration) {
  constexpr double kClipLength = 0.05;
  auto timeline = New<Engine::TimelineAsset>();
  auto track = New<::EventTrack>();
  for (const TimedEvent& event : events) {
    auto clip = New<::EventClip>();
    clip->template_ = New<::EventBehaviour>();
    clip->template_->eventName = event.name;
    clip->template_->param = event.param;
    track->AddClip(clip, event.at, kClipLength);
  }
  // A last clip that marks the end of the skill and reports nothing the player knows.
  auto end = New<::EventClip>();
  end->template_ = New<::EventBehaviour>();
  end->template_->eventName = "End";
  track->AddClip(end, duration - kClipLength, kClipLength);
  timeline->tracks.Add(track);
  return timeline;
}

class BattleShow : public ::testing::Test {
 protected:
  BattleShow() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    Engine::Input::SetScreen(1080, 2400, 0.0f);
    Base::SceneObjectPool::SetAssetLoading(loader.Loading());
    Base::SceneObjectPool::Initialize();
    const Ref<SceneObject> layout = LayoutTemplate();
    for (const char* name : {"a_F3_F3B3_x", "a_F2_F3B1_x", "b_F2_F3B1_y", "a_F2_x"})
      loader.templates[std::string("layouts/") + name + ".template"] = layout;
    loader.templates["heroes/knight"] = CharacterTemplate();
    Engine::Runtime::RunFrame();
    lua.Run(R"(
      Battle = Host.Orrin.Battle
      local E = Host.Engine
      local ui = E.SceneObject("UIRoot")
      local below = E.SceneObject("CanvasBelowHUD")
      below:SetParent(ui, false)
      below:AddComponent(E.Canvas)
      local eye = E.SceneObject("UICamera")
      eye:SetParent(below, false)
      uiCamera = eye:AddComponent(E.Camera)
      root = E.SceneObject("battle")
      player = root:AddComponent(Battle.BattlePlayer)
      player.mask = E.SceneObject("mask")
      local directory = Battle.BattleLayoutDirectory()
      directory.directory = "layouts"
      for _, name in ipairs({"a_F3_F3B3_x", "a_F2_F3B1_x", "b_F2_F3B1_y", "a_F2_x"}) do directory.names:Add(name) end
      player.layoutDirectory = directory
      seen = {}
      -- A test may set `stamp` to mark each note, with the frame for instance.
      function note(text) seen[#seen + 1] = tostring(text) .. (stamp and stamp() or "") end
      function seenText() return table.concat(seen, " ") end
      player:RegisterLoadingProgressChangedHandler(function(p) note(string.format("%.4f", p)) end)
      player:RegisterLoadingCompleteHandler(function() note("loaded") end)
    )",
            "battle");
  }
  // A battle is cleared before its scene goes: clearing lets go of the skill timelines, whose event tracks hold
  // their episodes.
  ~BattleShow() override { lua.Run("player:ClearBattle(); Host.Engine.EngineObject.DestroyNow(root)"); }

  void Run(std::string_view code) { lua.Run(code, "test"); }
  std::string Seen() { return lua.Run("return seenText()")[0].As<std::string>(); }
  bool Eval(std::string_view condition) { return lua.Run("return " + std::string(condition))[0].As<bool>(); }
  bool FramesUntil(std::string_view condition, int limit = 30) {
    for (int i = 0; i < limit && !Eval(condition); ++i) Engine::Runtime::RunFrame();
    return Eval(condition);
  }

  TemplateLoader loader;
  Bridge::LuaMachine lua;
};

TEST_F(BattleShow, TheSeedChoosesTheLayoutAndAReplayDrawsTheSameNumbers) {
  Run(R"(
    player:BattleBegin()
    player:InitializeRandom(42)
    for _, slot in ipairs({0, 1, 6, 7, 8, 9}) do player:RegisterActor(slot + 1, slot, "heroes/knight") end
    player:Load()
  )");
  ASSERT_TRUE(FramesUntil("seen[#seen] == 'loaded'"));
  // Two names fit the line-up equally well; the first draw of seed 42 (83) picks the second.
  EXPECT_TRUE(Eval("player.layoutLoader.path == 'layouts/b_F2_F3B1_y.template'"));
  EXPECT_TRUE(Eval("math.abs(player.hub.battleCamera.orthographicSize - 8) < 1e-5"));
  EXPECT_TRUE(Eval("player.roles[8]:IsLoaded() and player.roles[8].node == player.hub.actorManager.nodeList[7]"));
  Run(R"(
    seen = {}
    player:Play()
    for _ = 1, 3 do note(player:RandomRange(0, 100)) end
    player:Replay()
    for _ = 1, 3 do note(player:RandomRange(0, 100)) end
  )");
  EXPECT_EQ(Seen(), "62 95 47 62 95 47");
  // While the battle is loaded the canvas below the HUD looks through the battle's camera.
  EXPECT_TRUE(Eval("player.UICanvas.worldCamera == player.hub.battleCamera"));
  Run("player:ClearBattle()");
  EXPECT_TRUE(Eval("player.UICanvas.worldCamera == uiCamera and player.hub == nil and player.random == nil"));
}

TEST_F(BattleShow, WeaponsLoadAfterTheLayoutInOnePass) {
  Run(R"(
    player:BattleBegin("layouts/a_F2_x.template")
    player:RegisterWeapon(13)
    player:RegisterWeapon(14)
    player:Load()
  )");
  ASSERT_TRUE(FramesUntil("seen[#seen] == 'loaded'"));
  EXPECT_EQ(Seen(), "0.0000 0.3333 0.3333 1.0000 loaded");
  // Weapon 13 stands on the left node, every other weapon on the right one.
  EXPECT_TRUE(Eval("player.weapons[13].node == player.hub.weaponManager.leftWeapon"));
  EXPECT_TRUE(Eval("player.weapons[14].node == player.hub.weaponManager.rightWeapon"));
}

/// Battles whose skills play timelines: the asset loader's stand-in serves the timelines of the global `timelines`
/// by bundle name, and the notes record the battle's events.
class BattleShowSkills : public BattleShow {
 protected:
  BattleShowSkills() {
    Run(R"lua(
      root:AddComponent(Battle.BattleAssistant)
      timelines = {}
      Host.SetHook("Orrin.Base.AssetLoader", "LoadAssetAsync", function(bundle, asset, callback)
        callback(timelines[bundle])
      end)
      Host.SetHook("Orrin.Base.AssetLoader", "UnloadAssetBundle", function(bundle, all) end)
      player:RegisterBattleEventHandler(note)
      player:RegisterRoundEventHandler(function(round) note("round" .. round) end)
      player:RegisterOnHpChangedHandler(function(hp, from, caster) note("HP(" .. hp .. "," .. from .. "," .. caster .. ")") end)
      player:RegisterOnLuaCallbackHandler(note)
      player:RegisterOnRoleDeadHandler(function(id) note("dead" .. id) end)
      player:RegisterWeaponPowerEventHandler(note)
    )lua");
  }
  ~BattleShowSkills() override {
    Run(R"(
      Host.ClearHook("Orrin.Base.AssetLoader", "LoadAssetAsync")
      Host.ClearHook("Orrin.Base.AssetLoader", "UnloadAssetBundle")
    )");
  }
  /// Serves `timeline` as the bundle `name`.
  void Serve(const std::string& name, const Ref<Engine::TimelineAsset>& timeline) {
    lua.SetGlobal("served", timeline);
    Run("timelines['" + name + "'] = served; served = nil");
  }
  /// One round between actors 1 and 7 that may interrupt themselves, with the episodes `casts` appends; loads and
  /// plays it, and answers whether the battle reached its end.
  bool PlayRound(std::string_view casts) {
    Run(R"(
      player:BattleBegin("layouts/a_F2_x.template")
      player:RegisterActor(1, 0, "heroes/knight")
      player:RegisterActor(7, 6, "heroes/knight")
      player.EnableInterruptSkillBySelf = true  -- after the participants, whose making switches it off
      player:RoundStart(1)
    )");
    Run(casts);
    Run("player:RoundEnd(); player:Load()");
    if (!FramesUntil("seen[#seen] == 'loaded'")) return false;
    Run("seen = {}; player:Play()");
    return FramesUntil("seen[#seen] == 'BattleEnd'", 120);
  }
};

/// One round: actor 1 strikes 7 twice, the second hit kills it, then weapon 13 loses power.
class BattleShowRound : public BattleShowSkills {
 protected:
  BattleShowRound() {
    Serve("skills/slash",
          EventTimeline({{0.1, "OnHit", "0"}, {0.2, "OnLuaCallback", "shake"}, {0.3, "OnHit", "1"}}, 0.5));
    Serve("skills/fall", EventTimeline({{0.05, "OnDie", ""}}, 0.2));
    Run(R"lua(
      function build()
        player:BattleBegin("layouts/a_F2_x.template")
        player:InitializeRandom(7)
        player:RegisterActor(1, 0, "heroes/knight")
        player:RegisterActor(7, 6, "heroes/knight")
        player:RegisterWeapon(13)
        player:RoundStart(1)
        player:BeginSkill(1, {7}, "skills/slash")
        player:AppendCountDamage(7, 1, 120, 0)
        player:AppendRemoveBuff(7, 1203, 0)
        player:AppendSegmentTarget({7})
        player:AppendCountDamage(7, 1, 80, 1)
        local fall = player:AppendAction(7, "skills/fall", 1)
        fall:SetSkillProperty("die", 1)
        player:EndSkill()
        player:WeaponPowerChange(13, 1, -20, 0)
        player:RoundEnd()
      end
      build()
      player:Load()
    )lua");
    EXPECT_TRUE(FramesUntil("seen[#seen] == 'loaded'"));
    Run("seen = {}");
  }
};

TEST_F(BattleShowRound, TheEventsOfARoundAndItsReplay) {
  constexpr const char* kRound = "HP(120,1,7) removeBuff#7#1203 shake#1#7 HP(80,1,7) dead7 -20#13 BattleEnd";
  ASSERT_TRUE(Eval("player.roles[7].node.card ~= nil"));
  Run("player:Play()");
  ASSERT_TRUE(FramesUntil("seen[#seen] == 'BattleEnd'", 120));
  EXPECT_EQ(Seen(), std::string("BattleBegin round1 ") + kRound);
  EXPECT_FALSE(Eval("player.roles[7].node.card:Owner():IsActiveSelf()")) << "the fall hid the dead actor";
  Run("seen = {}; player:Replay()");
  EXPECT_TRUE(Eval("player.roles[7].node.card:Owner():IsActiveSelf()")) << "a replay shows the dead again";
  ASSERT_TRUE(FramesUntil("seen[#seen] == 'BattleEnd'", 120));
  EXPECT_EQ(Seen(), std::string("BattleBegin round2 ") + kRound);
}

TEST_F(BattleShowRound, StoppingMidSkillStillReportsItsHits) {
  Run("player:Play()");
  // 0.15 s into the skill: its first hit has come, the second not yet.
  ASSERT_TRUE(FramesUntil("seen[#seen] == 'removeBuff#7#1203'", 60));
  for (int frame = 0; frame < 3; ++frame) Engine::Runtime::RunFrame();
  Run("player:Stop()");
  // The skill's director stops and raises the events it had not fired yet, the second hit among them.
  EXPECT_EQ(Seen(), "BattleBegin round1 HP(120,1,7) removeBuff#7#1203 shake#1#7 HP(80,1,7) dead7 BattleSkip");
  for (int frame = 0; frame < 60; ++frame) Engine::Runtime::RunFrame();
  EXPECT_EQ(Seen().find("-20#13"), std::string::npos) << Seen();
  EXPECT_EQ(Seen().find("BattleEnd"), std::string::npos) << Seen();
}

TEST_F(BattleShowRound, TheSameBattleBuiltAgainPlaysTheSameEventsFrameForFrame) {
  Run(R"(
    local Time = Host.Engine.Time
    stamp = function() return "@" .. (Time.FrameCount() - start) end
    start = Time.FrameCount()
    player:Play()
  )");
  ASSERT_TRUE(FramesUntil("seen[#seen]:find('BattleEnd') ~= nil", 120));
  const std::string first = Seen();
  Run("seen = {}; player:ClearBattle(); build(); player:Load()");
  ASSERT_TRUE(FramesUntil("#seen > 0 and seen[#seen]:find('loaded') ~= nil"));
  Run("seen = {}; start = Host.Engine.Time.FrameCount(); player:Play()");
  ASSERT_TRUE(FramesUntil("seen[#seen]:find('BattleEnd') ~= nil", 120));
  // The rebuilt battle begins anew, so its round counter starts again at 1.
  EXPECT_EQ(Seen(), first);
}

TEST_F(BattleShowSkills, ACasterThatInterruptsItselfWithTheSameSkillPlaysBothCasts) {
  // Two hits, and the next cast may start between them.
  Serve("skills/flurry", EventTimeline({{0.1, "OnHit", "0"}, {0.15, "OnNext", ""}, {0.3, "OnHit", "1"}}, 0.5));
  ASSERT_TRUE(PlayRound(R"(
    for cast = 1, 2 do
      player:BeginSkill(1, {7}, "skills/flurry")
      player:AppendCountDamage(7, 1, cast * 10, 0)
      player:AppendSegmentTarget({7})
      player:AppendCountDamage(7, 1, cast * 10 + 1, 1)
      player:EndSkill()
    end
  )"));
  // The second cast cuts the first one short, which still reports its last hit, and then plays whole.
  EXPECT_EQ(Seen(), "BattleBegin round1 HP(10,1,7) HP(11,1,7) HP(20,1,7) HP(21,1,7) BattleEnd");
}

TEST_F(BattleShowSkills, OnlyTheNextOfTheCastBeingWaitedOnLetsTheFollowingOneStart) {
  // A combo that offers two points to go on; the second one is still pending when the next cast cuts it short.
  Serve("skills/combo",
        EventTimeline({{0.1, "OnHit", "0"}, {0.15, "OnNext", ""}, {0.3, "OnHit", "1"}, {0.4, "OnNext", ""}}, 0.5));
  Serve("skills/jab", EventTimeline({{0.05, "OnHit", "0"}}, 0.2));
  ASSERT_TRUE(PlayRound(R"(
    for cast = 1, 2 do
      player:BeginSkill(1, {7}, "skills/combo")
      player:AppendCountDamage(7, 1, cast * 10, 0)
      player:AppendSegmentTarget({7})
      player:AppendCountDamage(7, 1, cast * 10 + 1, 1)
      player:EndSkill()
    end
    player:BeginSkill(7, {1}, "skills/jab")
    player:AppendCountDamage(1, 7, 30, 0)
    player:EndSkill()
  )"));
  // The first cast's pending "OnNext" goes off as the second cast starts; the jab waits for the second cast's own
  // first "OnNext", so it lands between that cast's two hits.
  EXPECT_EQ(Seen(), "BattleBegin round1 HP(10,1,7) HP(11,1,7) HP(20,1,7) HP(30,7,1) HP(21,1,7) BattleEnd");
}

TEST_F(BattleShowSkills, ACasterThatLeavesItsSlotWhileItsLastCastStopsStartsNoOther) {
  // The cut cast's pending callback takes its caster off the slot, director and all.
  Serve("skills/parting",
        EventTimeline({{0.1, "OnHit", "0"}, {0.15, "OnNext", ""}, {0.3, "OnLuaCallback", "leave"}}, 0.5));
  Run(R"(player:RegisterOnLuaCallbackHandler(function(text)
    if text:find("^leave") then player.roles[1]:Unload() end
  end))");
  ASSERT_TRUE(PlayRound(R"(
    for cast = 1, 2 do
      player:BeginSkill(1, {7}, "skills/parting")
      player:AppendCountDamage(7, 1, cast * 10, 0)
      player:EndSkill()
    end
  )"));
  EXPECT_EQ(Seen(), "BattleBegin round1 HP(10,1,7) leave#1#7 BattleEnd");
  EXPECT_FALSE(Eval("player.hub.actorManager.nodeList[0]:Owner():FindComponent(Host.Engine.Director):IsPlaying()"))
      << "the second cast did not start on the slot its caster left";
}

}  // namespace
}  // namespace Orrin::Battle
