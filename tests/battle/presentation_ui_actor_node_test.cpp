/*
 * Steps a preview slot frame by frame and checks its idle sway, its delayed attack trigger and the
 * layer masks and backgrounds it switches. The sway needs both a card and an active background,
 * and without either the slot stands unrotated. Mask and background calls take effect at once,
 * whereas the trigger arrives a frame later.
 */
#include "battle/presentation/ui_actor_node.h"

#include <algorithm>
#include <cmath>

#include "battle/presentation/card.h"
#include "engine/physics/physics.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

constexpr int kFramesPerPeriod = 32;  // 4 s at 0.125 s a frame

class UIActorNodeTest : public StageTest {
 protected:
  UIActorNodeTest() {
    slot = Child("preview");
    node = slot->AddComponent<UIActorNode>();
    node->Mask = Child("mask", slot);
    node->Mask->AddComponent<MeshFilter>()->mesh = Quad(-1, -1, 1, 1);
    node->Mask->AddComponent<MeshRenderer>();
  }
  float SwayY() {
    float y = slot->GetTransform()->EulerAngles().y;
    // Euler angles run from 0 to 360, so a turn to the left reads as 355 and is brought back to
    // -5.
    return y > 180.0f ? y - 360.0f : y;
  }
  Ref<SceneObject> slot;
  Ref<UIActorNode> node;
};

TEST_F(UIActorNodeTest, SwaysAHeroWithinItsAmplitudeOnceEveryFourSeconds) {
  Frames(1);
  EXPECT_EQ(slot->GetTransform()->Rotation(), Quaternion::Identity());  // no card: still
  auto hero = Child("hero", slot);
  hero->AddComponent<Animator>();
  node->card = hero->AddComponent<Card>();
  std::vector<float> sway;
  for (int i = 0; i < 2 * kFramesPerPeriod; ++i) {
    Frames(1);
    sway.push_back(SwayY());
  }
  auto [low, high] = std::minmax_element(sway.begin(), sway.end());
  // With 32 samples a period, a sine's peak can fall half a step, 5.6 degrees of phase, from a
  // sample; that costs about 0.024 and fits the tolerance.
  EXPECT_NEAR(*high, 5.0f, 0.05f);
  EXPECT_NEAR(*low, -5.0f, 0.05f);
  for (int i = 0; i < kFramesPerPeriod; ++i) EXPECT_NEAR(sway[i], sway[i + kFramesPerPeriod], 1e-3) << i;

  node->SetBackgroudActive(false);
  Frames(3);
  EXPECT_EQ(slot->GetTransform()->Rotation(), Quaternion::Identity());
  EXPECT_EQ(node->maskedLayer, 0);
  node->SetBackgroudActive(true);
  EXPECT_EQ(node->showLayer, -1);
  Frames(1);
  EXPECT_NE(SwayY(), 0.0f);

  node->AttackTrigger(true);
  EXPECT_FALSE(node->card->animator->IsTriggerSet("chuchang"));
  Frames(1);
  EXPECT_TRUE(node->card->animator->IsTriggerSet("chuchang"));
}

TEST_F(UIActorNodeTest, SwitchesLayersMaskAndBackgrounds) {
  LayerMask::SetLayerName(8, "BattleActorModel");
  LayerMask::SetLayerName(9, "BattleActorModelBg");
  LayerMask::SetLayerName(10, "BattleActorEffect");
  node->SetEffectEnable(false);
  EXPECT_EQ(node->showLayer, (1 << 8) | (1 << 9));
  // Each call sets the whole mask afresh: the background bit goes and the effect bit, cleared just
  // before, is back.
  node->SetBackgroudActive(false);
  EXPECT_EQ(node->showLayer, (1 << 8) | (1 << 10));
  node->SetMaskEnable(true);
  EXPECT_EQ(node->maskedLayer, -1);
  node->SetMaskScale({2, 3});
  EXPECT_EQ(node->Mask->GetTransform()->LocalScale(), Vector3(2, 3, 1));

  for (int i = 0; i < 3; ++i) node->Backgrounds.Add(Child("bg" + std::to_string(i), slot));
  node->Backgrounds[2]->SetActive(false);
  // -1 switches the backgrounds off, and 0 then switches on the first alone.
  node->SetBackgroundActive(-1);
  node->SetBackgroundActive(0);
  EXPECT_TRUE(node->Backgrounds[0]->IsActiveSelf());
  EXPECT_FALSE(node->Backgrounds[1]->IsActiveSelf());  // left as it was
  node->SetBackgroundActive(7);                        // past the end: nothing
  node->AttackTrigger(true);                           // no card: nothing after the wait
  Frames(2);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
