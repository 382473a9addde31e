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
      root = E.SceneObject("battle")
      player = root:AddComponent(Battle.BattlePlayer)
      player.mask = E.SceneObject("mask")
      local directory = Battle.BattleLayoutDirectory()
      directory.directory = "layouts"
      for _, name in ipairs({"a_F3_F3B3_x", "a_F2_F3B1_x", "b_F2_F3B1_y", "a_F2_x"}) do directory.names:Add(name) end
      player.layoutDirectory = directory
      seen = {}
      function note(text) seen[#seen + 1] = tostring(text) end
      function seenText() return table.concat(seen, " ") end
      player:RegisterLoadingProgressChangedHandler(function(p) note(string.format("%.4f", p)) end)
      player:RegisterLoadingCompleteHandler(function() note("loaded") end)
    )",
            "battle");
  }
  ~BattleShow() override { lua.Run("Host.Engine.EngineObject.DestroyNow(root)"); }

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

}  // namespace
}  // namespace Orrin::Battle
