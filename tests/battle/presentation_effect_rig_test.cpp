#include <cmath>

#include "battle/battle_actor_manager.h"
#include "battle/battle_actor_node.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "battle/presentation/particle_config.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

using Flag = ParticleConfig::EffectTypeFlag;

/// A slot at `at` whose 2 × 2 mask is its grid bounds, with a card whose cast and hit points are given.
Ref<BattleActorNode> Slot(const std::string& name, Vector3 at, bool withCard = true, Vector2 cast = {},
                          Vector2 hit = {}) {
  auto object = New<SceneObject>(name);
  object->GetTransform()->SetPosition(at);
  auto node = object->AddComponent<BattleActorNode>();
  auto mask = New<SceneObject>("mask");
  mask->SetParent(object, false);
  mask->AddComponent<MeshFilter>()->mesh = StageTest::Quad(-1, -1, 1, 1);
  mask->AddComponent<MeshRenderer>();
  node->Mask = mask;
  if (withCard) {
    auto hero = New<SceneObject>(name + " hero");
    hero->SetParent(object, false);
    auto layout = hero->AddComponent<CardConfig>();
    layout->shifaPoint = cast;
    layout->shoujiPoint = hit;
    node->card = hero->FindComponent<Card>();
  }
  return node;
}

/// A rig of every effect under a root; the flying one authored from (0, -1, 0) to (0, 1, 0).
class RigTest : public StageTest {
 protected:
  Ref<ParticleConfig> MakeRig(bool addConfigLast = true) {
    root = Child("rig");
    auto rig = root->AddComponent<ParticleConfig>();
    const char* names[] = {"source",  "sourceRow", "sourceArea", "flying",      "dest",
                           "destRow", "destArea",  "center",     "centerFliped"};
    Ref<SceneObject>* fields[] = {&rig->sourceEffect,   &rig->sourceRowEffect, &rig->sourceAreaEffect,
                                  &rig->flyingEffect,   &rig->destEffect,      &rig->destRowEffect,
                                  &rig->destAreaEffect, &rig->centerEffect,    &rig->centerFlipedEffect};
    for (int i = 0; i < 9; ++i) *fields[i] = Child(names[i], root);
    rig->sourcePoint = {0, -1, 0};
    rig->destPoint = {0, 1, 0};
    rig->destAreaEffect->SetActive(false);  // hidden as authored
    rig->OnCreate();                        // capture the authored state, as a template instance does when it is made
    return rig;
  }
  Ref<SceneObject> root;
};

TEST_F(RigTest, StretchesTheFlyingEffectFromCastPointToHitPoint) {
  auto rig = MakeRig();
  rig->StretchFlyingEffect(Vector3(1, 1, 0), Vector3(5, 1, 0));
  Ref<Transform> flying = rig->flyingEffect->GetTransform();
  EXPECT_NEAR(flying->Position().x, 3, 1e-5);
  EXPECT_NEAR(flying->Position().y, 1, 1e-5);
  EXPECT_NEAR(flying->LocalScale().y, 2, 1e-5);
  EXPECT_FLOAT_EQ(flying->LocalScale().x, 1);
  EXPECT_NEAR(flying->EulerAngles().z, 270, 1e-3);  // -90 degrees
  // The authored start lands on the start.
  EXPECT_NEAR(flying->TransformPoint({0, -1, 0}).x, 1, 1e-5);

  rig->stretch = ParticleConfig::StretchMode::Stretch_X;
  rig->StretchFlyingEffect(Vector3(0, 0, 0), Vector3(0, -6, 0));  // opposite: half a turn about z
  EXPECT_NEAR(flying->LocalScale().x, 3, 1e-5);
  EXPECT_NEAR(flying->LocalScale().y, 1, 1e-5);
  EXPECT_NEAR(std::fabs(flying->EulerAngles().z), 180, 1e-3);

  rig->destPoint = rig->sourcePoint;
  rig->StretchFlyingEffect(Vector3(0, 0, 0), Vector3(4, 0, 0));
  EXPECT_TRUE(Logged("StretchFlyingEffect:rig,请检查 sourcePoint, destPoint. 未正确初始化"));
}

TEST_F(RigTest, PlacesEveryEffectBetweenTwoSlotsAndKeepsOnlyTheClonesInACopy) {
  auto rig = MakeRig();
  auto caster = Slot("caster", {0, -3, 0}, true, {0.5f, 0.5f});
  auto target = Slot("target", {4, 3, 0}, true, {}, {0, 5});  // its hit point lies outside its grid
  auto manager = Child("actors")->AddComponent<BattleActorManager>();
  manager->center = Child("center")->GetTransform();
  manager->center->SetPosition({2, 0, 0});
  caster->manager = manager;
  caster->row = Child("row")->GetTransform();
  caster->row->SetPosition({-1, -3, 0});

  rig->Tweak(caster, target);
  EXPECT_EQ(rig->sourceEffect->GetTransform()->Position(), Vector3(0.5f, -2.5f, 0));
  EXPECT_EQ(rig->sourceRowEffect->GetTransform()->Position(), Vector3(-1, -3, 0));
  EXPECT_EQ(rig->sourceAreaEffect->GetTransform()->Position(), Vector3(0, -3, 0));  // no area: the slot
  EXPECT_EQ(rig->destEffect->GetTransform()->Position(), Vector3(4, 3, 0));         // clamped to the slot
  EXPECT_EQ(rig->centerEffect->GetTransform()->Position(), Vector3(2, 0, 0));
  EXPECT_EQ(rig->destAreaEffect->GetTransform()->Position(), Vector3());                // hidden: not moved
  EXPECT_NEAR(rig->centerFlipedEffect->GetTransform()->LocalEulerAngles().z, 0, 1e-4);  // caster lower
  rig->Tweak(target, caster);
  EXPECT_NEAR(std::fabs(rig->centerFlipedEffect->GetTransform()->LocalEulerAngles().z), 180, 1e-3);

  // A target without a card ends at the origin; a caster without one starts at its slot.
  auto bare = Slot("bare", {7, 7, 0}, false);
  EXPECT_EQ(rig->GetShoujiPosClamped(bare), Vector3());
  EXPECT_EQ(rig->GetShifaPosClamped(bare), Vector3(7, 7, 0));
  rig->overrideSourcePoint = true;
  EXPECT_EQ(rig->GetShifaPosClamped(caster), Vector3(0, -3, 0));

  rig->Reset();
  EXPECT_EQ(rig->sourceEffect->GetTransform()->LocalPosition(), Vector3());
  EXPECT_EQ(rig->flyingEffect->GetTransform()->LocalPosition(), Vector3());
  EXPECT_FALSE(rig->destAreaEffect->IsActiveSelf());
  rig->Initialize(false);  // a copy for another target keeps flying and dest
  EXPECT_TRUE(rig->flyingEffect->IsActiveSelf());
  EXPECT_TRUE(rig->destEffect->IsActiveSelf());
  EXPECT_FALSE(rig->sourceEffect->IsActiveSelf());
  EXPECT_FALSE(rig->centerEffect->IsActiveSelf());
  rig->Reset();
  EXPECT_TRUE(rig->sourceEffect->IsActiveSelf());
  EXPECT_EQ(rig->visibleFlag, 511 & ~static_cast<int32_t>(Flag::DestArea));
}

}  // namespace
}  // namespace Orrin::Battle::Testing
