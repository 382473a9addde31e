// The actor slots of a battle layout: nodes with their cards, masks and tap areas, the actor, weapon and jump-out
// managers, and the slot remap of a layout's descriptor.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/animator_hub.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_audio.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_jumpout_manager.h"
#include "battle/battle_layout_descriptor.h"
#include "battle/battle_weapon_manager.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_manager.h"
#include "battle/presentation/card.h"
#include "battle/role.h"
#include "core/log.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "platform/sound_engine.h"

namespace Orrin::Battle {
namespace {

using Engine::SceneObject;
using Engine::Vector2;
using Engine::Vector3;

Ref<SceneObject> Child(const Ref<SceneObject>& parent, const std::string& name, Vector3 at = {}) {
  auto child = New<SceneObject>(name);
  child->SetParent(parent, false);
  child->GetTransform()->SetLocalPosition(at);
  return child;
}

/// A mesh of the given corners (x, y) and triangles.
Ref<Engine::Mesh> MeshOf(const std::vector<Vector2>& corners, const std::vector<int32_t>& triangles) {
  auto mesh = New<Engine::Mesh>();
  for (Vector2 corner : corners) mesh->vertices.Add({corner.x, corner.y, 0.0f});
  List<int32_t> indices;
  for (int32_t index : triangles) indices.Add(index);
  mesh->SetTriangles(indices);
  return mesh;
}

// A layout built inactive, as a template's copy is, so that every manager is created once the scene is whole: a hub,
// an actor manager over `slots` nodes, a weapon manager and a jump-out manager with two anchors.
class ActorSlots : public ::testing::Test {
 protected:
  ActorSlots() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    AddLogListener(listener);
    root = New<SceneObject>("layout");
    root->SetActive(false);
    hub = root->AddComponent<BattleComponentHub>();
  }
  ~ActorSlots() override {
    RemoveLogListener(listener);
    Engine::EngineObject::DestroyNow(root);
  }

  /// A node whose square mask (2 × 2 about `at`, two triangles sharing a diagonal) has a visible child renderer.
  Ref<BattleActorNode> Node(const Ref<SceneObject>& parent, const std::string& name, Vector3 at) {
    auto object = Child(parent, name, at);
    auto node = object->AddComponent<BattleActorNode>();
    node->Mask = Child(object, "mask");
    node->Mask->AddComponent<Engine::MeshFilter>()->mesh =
        MeshOf({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {0, 1, 2, 0, 2, 3});
    node->Mask->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(maskMaterial);
    Child(node->Mask, "visible")->AddComponent<Engine::MeshRenderer>();
    object->AddComponent<Engine::AudioSource>();
    return node;
  }

  void Build(int32_t slots) {
    auto rows = Child(root, "Node");
    actors = rows->AddComponent<BattleActorManager>();
    for (int32_t i = 0; i < slots; ++i) {
      auto node = Node(rows, "slot" + std::to_string(i), {static_cast<float>(i) * 3.0f, 0.0f, 0.0f});
      node->manager = actors;
      actors->nodeList.Add(node);
    }
    hub->actorManager = actors;
    auto weaponRow = Child(root, "Weapons");
    weapons = weaponRow->AddComponent<BattleWeaponManager>();
    weapons->leftWeapon = Node(weaponRow, "left", {-5, 0, 0});
    weapons->rightWeapon = Node(weaponRow, "right", {5, 0, 0});
    hub->weaponManager = weapons;
    auto jumps = Child(root, "Jumpout", {10, 0, 0});
    Child(jumps, "first");
    Child(jumps, "second");
    jumpouts = jumps->AddComponent<BattleJumpoutManager>();
    hub->jumpoutManager = jumpouts;
  }
  void Start() {
    root->SetActive(true);
    Engine::Runtime::RunFrame();
  }

  /// An actor with two sprites at sorting orders -3 and 7.
  Ref<SceneObject> Actor() {
    auto actor = Child(root, "actor");
    for (int32_t order : {-3, 7}) {
      auto sprite = Child(actor, "part" + std::to_string(order))->AddComponent<Engine::SpriteRenderer>();
      sprite->sortingOrder = order;
    }
    return actor;
  }

  Ref<SceneObject> root;
  Ref<BattleComponentHub> hub;
  Ref<BattleActorManager> actors;
  Ref<BattleWeaponManager> weapons;
  Ref<BattleJumpoutManager> jumpouts;
  Ref<Engine::Material> maskMaterial = New<Engine::Material>();
  std::string errors;
  LogListener listener = [this](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors += message + "\n";
  };
};

TEST_F(ActorSlots, ManagersJoinTheHubAndServeSlotsAndWeapons) {
  Build(12);
  Start();
  EXPECT_EQ(hub->components.Count(), 3);
  for (int32_t slot = 0; slot < 12; ++slot) {
    EXPECT_EQ(actors->GetBattleActionNode(slot), actors->nodeList[slot]);
    EXPECT_EQ(actors->nodeList[slot]->Position, slot);
  }
  EXPECT_FALSE(actors->GetBattleActionNode(12));
  EXPECT_EQ(weapons->GetBattleWeaponNode(13), weapons->leftWeapon);
  for (uint32_t id : {14u, 15u, 0u}) EXPECT_EQ(weapons->GetBattleWeaponNode(id), weapons->rightWeapon) << id;

  const Ref<BattleActorNode> enemy = actors->nodeList[7];
  EXPECT_EQ(actors->GetFriendNodes(enemy), actors->upNodes);
  EXPECT_EQ(actors->GetEnemyNodes(enemy), actors->downNodes);
  EXPECT_EQ(actors->upNodes.Count(), 6);
  EXPECT_EQ(actors->downNodes[0], actors->nodeList[0]);
  enemy->Position = -1;
  EXPECT_FALSE(actors->GetFriendNodes(enemy));
  EXPECT_FALSE(actors->GetEnemyNodes(enemy));

  EXPECT_EQ(actors->AssignRenderOrder(5), 5);
  EXPECT_EQ(actors->AssignRenderOrder(5), 10);
  hub->Clear();
  EXPECT_EQ(actors->renderOrderBase, 0);
}

TEST_F(ActorSlots, AfterLoadingTheSceneIsMeasuredAndNodesSoundThroughTheBattleGroup) {
  Build(6);
  Start();
  auto mixer = New<Engine::AudioMixer>();
  mixer->master = New<Engine::AudioMixerGroup>();
  mixer->master->name = "Master";
  const auto group = [](const Ref<Engine::AudioMixerGroup>& parent, const std::string& name) {
    auto child = New<Engine::AudioMixerGroup>();
    child->name = name;
    parent->children.Add(child);
    return child;
  };
  auto sfx = group(mixer->master, "SFX");
  group(mixer->master, "BGM");
  group(mixer->master, "UI");
  auto battle = group(sfx, "Battle");
  // The sound engine hands its mixer to the battle when it is created.
  auto sound = New<SceneObject>("sound");
  sound->SetActive(false);
  sound->AddComponent<Platform::SoundEngine>()->mixer = mixer;
  sound->SetActive(true);
  EXPECT_EQ(BattleAudio::master, mixer->master);
  EXPECT_EQ(BattleAudio::sfx, sfx);
  EXPECT_EQ(BattleAudio::battle, battle);
  EXPECT_EQ(BattleAudio::bgm->name, "BGM");
  EXPECT_EQ(BattleAudio::ui->name, "UI");
  Engine::EngineObject::DestroyNow(sound);

  hub->IniatilaizeAfterLoad();
  for (const Ref<BattleActorNode>& node : {actors->nodeList[0], actors->nodeList[5], weapons->leftWeapon})
    EXPECT_EQ(node->Owner()->FindComponent<Engine::AudioSource>()->outputAudioMixerGroup, battle);
  // The masks span x from -1 (slot 0) to 16 (slot 5), y from -1 to 1, about a manager at the origin.
  EXPECT_NEAR(actors->sceneBounds.Min().x, -1.0f, 1e-5f);
  EXPECT_NEAR(actors->sceneBounds.Max().x, 16.0f, 1e-5f);
  EXPECT_NEAR(actors->sceneBounds.Max().y, 1.0f, 1e-5f);
}

TEST_F(ActorSlots, SlotsWithoutMasksMeasureTheSceneByTheirAuthoredBounds) {
  Build(2);
  // Slot 1 keeps its mask (x from 2 to 4); slot 0, a bare slot at x 0, is fitted by hand into 3 × 4 about itself.
  const Ref<BattleActorNode> bare = actors->nodeList[0];
  Engine::EngineObject::DestroyNow(bare->Mask);
  bare->Mask = nullptr;
  bare->flags = BattleActorNode::Flag::ManualBound;
  bare->bounds = Engine::Box({0, 0, 0}, {3, 4, 0});
  Start();
  hub->IniatilaizeAfterLoad();
  EXPECT_NEAR(actors->sceneBounds.Min().x, -1.5f, 1e-5f);
  EXPECT_NEAR(actors->sceneBounds.Max().x, 4.0f, 1e-5f);
  EXPECT_NEAR(actors->sceneBounds.Min().y, -2.0f, 1e-5f);
  EXPECT_NEAR(actors->sceneBounds.Max().y, 2.0f, 1e-5f);
}

TEST_F(ActorSlots, TapsHitTheFirstNodeWhoseMaskHoldsThePoint) {
  Build(3);
  // Slot 1's mask also covers slot 0's right half: overlapping nodes answer in list order.
  actors->nodeList[1]->Mask->GetTransform()->SetLocalScale({2.0f, 1.0f, 1.0f});
  Start();
  // The shared diagonal of slot 0's two triangles, and its corner, are inside.
  EXPECT_EQ(actors->GetNodeAtPosition({0.0f, 0.0f}), actors->nodeList[0]);
  EXPECT_EQ(actors->GetNodeAtPosition({0.5f, 0.5f}), actors->nodeList[0]);
  EXPECT_EQ(actors->GetNodeAtPosition({1.0f, 1.0f}), actors->nodeList[0]);
  EXPECT_EQ(actors->GetNodeAtPosition({1.5f, 0.0f}), actors->nodeList[1]);
  EXPECT_FALSE(actors->GetNodeAtPosition({0.0f, 1.5f}));
  // The tap area is the one captured at start.
  actors->nodeList[2]->Mask->GetTransform()->SetLocalPosition({0, 10, 0});
  EXPECT_EQ(actors->GetNodeAtPosition({6.0f, 0.0f}), actors->nodeList[2]);

  const Ref<BattleActorNode> node = actors->nodeList[0];
  EXPECT_TRUE(node->PointInTriangle({2, 2}, {0, 0}, {1, 1}, {3, 3})) << "a degenerate triangle's line counts";
  EXPECT_FALSE(node->PointInTriangle({2, 2.1f}, {0, 0}, {1, 1}, {3, 3}));
  // The mask's shared material was made a transparent one.
  EXPECT_EQ(maskMaterial->GetTag("RenderType"), "Transparent");
  EXPECT_EQ(maskMaterial->GetTag("Queue"), "Transparent");
  EXPECT_EQ(maskMaterial->GetFloat("_SrcBlend"), 5.0f);
  EXPECT_EQ(maskMaterial->GetFloat("_DstBlend"), 10.0f);
  EXPECT_EQ(maskMaterial->GetFloat("_ColorMask"), 15.0f);
}

TEST_F(ActorSlots, CardsTakeTheNodeBandAndComeBackWhole) {
  Build(3);
  Start();
  const Ref<BattleActorNode> node = actors->nodeList[1];
  node->order = 2;
  auto actor = Actor();
  node->AttachActor(actor);
  ASSERT_TRUE(node->card);
  EXPECT_EQ(node->card->Owner(), actor);
  node->AutoAssignRenderOrder();
  EXPECT_EQ(node->card->sortingOffset, 2000);
  EXPECT_EQ(actor->GetChild(0)->FindComponent<Engine::SpriteRenderer>()->sortingOrder, 1997);
  EXPECT_EQ(node->Mask->GetChild(0)->FindComponent<Engine::MeshRenderer>()->sortingOrder, 2008);
  node->ResetRenderOrder();
  EXPECT_EQ(actor->GetChild(1)->FindComponent<Engine::SpriteRenderer>()->sortingOrder, 7);

  // A death hides the card until the replay's reset shows it again.
  node->NotifyDead();
  EXPECT_FALSE(actor->IsActiveSelf());
  EXPECT_EQ(node->resetFlag, static_cast<int32_t>(ActorNodeResetting::HideBg));
  node->Reset();
  EXPECT_TRUE(actor->IsActiveSelf());
  EXPECT_EQ(node->resetFlag, 0);

  node->MarkResetting(static_cast<ActorNodeResetting>(4));
  EXPECT_NE(errors.find("unsupported ActorNodeResetting type:"), std::string::npos) << errors;
  EXPECT_EQ(node->resetFlag, 4);

  actor->GetTransform()->SetLocalScale({3, 3, 3});
  actor->SetActive(false);
  node->DettachActor();
  EXPECT_FALSE(node->card);
  EXPECT_TRUE(actor->IsActiveSelf());
  EXPECT_EQ(actor->GetTransform()->LocalScale(), Vector3::One());
  EXPECT_EQ(actor->GetTransform()->LocalPosition(), Vector3());
  node->Reset();  // a node without a card (a summoned actor's) resets too
  node->AutoAssignRenderOrder();
}

TEST_F(ActorSlots, ScaleFollowsTheAttenuatedChange) {
  Build(1);
  Start();
  const Ref<BattleActorNode> node = actors->nodeList[0];
  node->Hud = Child(node->Owner(), "hud")->AddComponent<BattleHud>();
  struct Case {
    float scale, attenuation, applied;
  };
  for (const Case& c :
       {Case{1.2f, 0.5f, 1.1f}, Case{1.2f, 0.0f, 1.0f}, Case{1.0f, 0.3f, 1.0f}, Case{0.5f, 1.0f, 0.5f}}) {
    node->scaleAttenuation = c.attenuation;
    node->SetScale(c.scale);
    for (const Ref<Engine::Transform>& scaled :
         {node->GetTransform(), node->Mask->GetTransform(), node->Hud->GetTransform()}) {
      EXPECT_NEAR(scaled->LocalScale().x, c.applied, 1e-6f) << c.scale << " " << c.attenuation;
      EXPECT_NEAR(scaled->LocalScale().z, c.applied, 1e-6f);
    }
  }
}

TEST_F(ActorSlots, JumpoutAnchorsComeFromTheCacheThenNewAndBoundsBySide) {
  Build(12);
  jumpouts->upper = Engine::Box::FromMinMax({0, 1, 0}, {2, 3, 0});
  jumpouts->lower = Engine::Box::FromMinMax({0, -3, 0}, {2, -1, 0});
  Start();
  const Ref<Engine::Transform> second = jumpouts->AllocJumpoutNode();
  EXPECT_EQ(second->Owner()->Name(), "second");
  EXPECT_EQ(jumpouts->AllocJumpoutNode()->Owner()->Name(), "first");
  const Ref<Engine::Transform> fresh = jumpouts->AllocJumpoutNode();
  EXPECT_EQ(fresh->Owner()->Name(), "JumpNode");
  EXPECT_EQ(fresh->Owner()->GetParent(), jumpouts->Owner());
  EXPECT_EQ(fresh->Position(), (Vector3{10, 0, 0}));
  jumpouts->ReleaseJumpoutNode(second);
  EXPECT_EQ(jumpouts->AllocJumpoutNode(), second);

  EXPECT_EQ(jumpouts->GetJumpBounds(actors->nodeList[6]).Min(), (Vector3{10, 1, 0}));
  EXPECT_EQ(jumpouts->GetJumpBounds(actors->nodeList[5]).Max(), (Vector3{12, -1, 0}));
}

TEST_F(ActorSlots, TheDescriptorRemapsOccupiedSlotsOntoNodesOneSwapPerRow) {
  Build(12);
  auto descriptor = actors->Owner()->AddComponent<BattleLayoutDescriptor>();
  // The template has nodes for slots 1 and 2 of the first row (list entries 4 and 5) and the plain order elsewhere.
  for (int32_t entry : {-1, 4, 5, 3, 0, 1, 6, 7, 8, 9, 10, 12}) descriptor->nodeMap.Add(entry);
  Start();
  List<bool> layout;
  for (int32_t slot = 0; slot < 12; ++slot) layout.Add(slot == 0 || slot == 2 || slot == 9 || slot == 11);
  actors->RemapNodePosition(layout);
  // In the first row slot 0 (occupied, no node) and slot 1 (a node, free) swap; in the last, slots 11 and 10.
  EXPECT_EQ(actors->GetBattleActionNode(0), actors->nodeList[4]);
  EXPECT_FALSE(actors->GetBattleActionNode(1));
  EXPECT_EQ(actors->GetBattleActionNode(2), actors->nodeList[5]);
  EXPECT_EQ(actors->nodeList[4]->Position, 0);
  EXPECT_EQ(actors->GetBattleActionNode(11), actors->nodeList[10]);
  EXPECT_FALSE(actors->GetBattleActionNode(10));
  EXPECT_EQ(actors->GetBattleActionNode(4), actors->nodeList[0]);
  EXPECT_EQ(actors->nodeList[11]->Position, 11) << "a node left without a slot keeps its position";
  EXPECT_EQ(actors->nodes.Count(), 10);
}

TEST(AnimatorHubTest, SetsOneSpeedOnEveryAnimatorStillThere) {
  auto object = New<SceneObject>("rig");
  auto group = object->AddComponent<AnimatorHub>();
  auto kept = Child(object, "kept")->AddComponent<Engine::Animator>();
  auto gone = Child(object, "gone")->AddComponent<Engine::Animator>();
  group->animators.Add(kept);
  group->animators.Add(gone);
  group->animators.Add(nullptr);
  Engine::EngineObject::DestroyNow(gone->Owner());
  group->SetSpeed(0.25f);
  EXPECT_EQ(kept->speed, 0.25f);
  Engine::EngineObject::DestroyNow(object);
}

}  // namespace
}  // namespace Orrin::Battle
