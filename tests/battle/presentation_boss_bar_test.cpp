/*
 * Checks the boss HUD, whose HP is split into layers that take turns on a few bars, with a trail
 * that drains after the value has jumped, and also its segment mode and its MP bar. The fixture
 * builds the HUD by hand under a manager; Record hands it data and resets the manager, and Trail
 * reads how far the drain has come. Tests then change values and step frames, as the value moves
 * at once but the trail needs frames to follow.
 */
#include <tuple>

#include "battle/battle_event.h"
#include "battle/presentation/battle_hud_boss.h"
#include "battle/presentation/battle_hud_manager.h"
#include "presentation_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

// A boss HUD with three layer bars and their trails, markers, a layer label and an MP fill, under a HUD manager.
class BossBarTest : public PresentationTest {
 protected:
  BossBarTest() {
    manager = hudManager;
    auto object = Child(manager->Owner(), "boss");
    // Inactive until its parts are assigned, so that the component starts up with its fields
    // filled.
    object->SetActive(false);
    boss = object->AddComponent<BattleHudBoss>();
    for (int i = 0; i < kLayers; ++i) {
      boss->bar_di.Add(AnImage(object, "di"));
      boss->bar.Add(AnImage(object, "bar"));
    }
    boss->mp_bar = AnImage(object, "mp");
    boss->hp_indicator = AnImage(object, "hp marker");
    boss->mp_indicator = AnImage(object, "mp marker");
    boss->layerText = AText(object, "layers");
    boss->level = AText(object, "level");
    boss->buffList = Child(object, "buffs")->GetTransform();
    boss->hp_indicator_height_curve = Curve::Linear(0, 10, 1, 20);
    boss->indicator_posx_curve = Curve::Linear(0, -50, 1, 50);
    object->SetActive(true);
  }

  Ref<BattleHudData> Record(double hp, double hpMax, int32_t layers) {
    auto record = New<BattleHudData>();
    record->hp = hp;
    record->hp_max = hpMax;
    record->layerCount = layers;
    record->mp_max = 100;
    boss->SetData(record);
    manager->Reset();
    return record;
  }

  /// Where the trail stands: its layer and the fill of that layer's trail bar.
  std::tuple<int32_t, float> Trail() {
    return {boss->currentLayer, boss->GetDiBar(boss->currentLayer)->GetFillAmount()};
  }

  static constexpr int kLayers = 3;
  Ref<BattleHudManager> manager;
  Ref<BattleHudBoss> boss;
};

TEST_F(BossBarTest, DamageJumpsTheValueAndDrainsTheTrailLayerByLayer) {
  // Each layer holds 1000 HP, so 2500 fills half of the top layer, index 2.
  Record(2500, 3000, 3);
  EXPECT_EQ(boss->layerText->GetText(), "x3");
  EXPECT_FLOAT_EQ(boss->GetHpBar(2)->GetFillAmount(), 0.5f);
  boss->AnimateHp(-2000, 0, 0, 0);
  EXPECT_EQ(boss->layerText->GetText(), "x1");
  EXPECT_EQ(boss->hpSpeed, 2);  // two layers in the longest time of 1 s
  std::vector<std::tuple<int32_t, float>> trail;
  for (int i = 0; i < 9; ++i) {
    Frames(1);
    trail.emplace_back(Trail());
  }
  // At 2 layers a second and 0.125 s a frame, each step takes 0.25. An emptied layer shows as the
  // next lower one full, so the way from 0.5 in layer 2 to 0.5 in layer 0 takes eight steps, and
  // the ninth frame stays put.
  const std::vector<std::tuple<int32_t, float>> expected{{2, 0.25f}, {1, 1},     {1, 0.75f}, {1, 0.5f}, {1, 0.25f},
                                                         {0, 1},     {0, 0.75f}, {0, 0.5f},  {0, 0.5f}};
  EXPECT_EQ(trail, expected);
  // The value is drawn over the trail, the trail over the layer below, the markers over everything.
  const auto& parent = *boss->Owner();
  EXPECT_EQ(boss->mp_indicator->Owner()->SiblingIndex(), parent.ChildCount() - 1);
  EXPECT_GT(boss->GetHpBar(0)->Owner()->SiblingIndex(), boss->GetDiBar(0)->Owner()->SiblingIndex());
  // 500 + 1500 = 2000, exactly a boundary, which counts as layer 1 full.
  boss->AnimateHp(1500, 0, 0, 0);  // a heal moves both at once
  EXPECT_EQ(boss->currentLayer, 1);
  EXPECT_EQ(boss->targetLayer, 1);
  EXPECT_EQ(boss->currentPercent, boss->targetPercent);
}

TEST_F(BossBarTest, LayerBoundariesShowTheLowerLayerFull) {
  Record(3000, 3000, 3);
  struct Case {
    double hp;
    int32_t layer;
    float percent;
  };
  // A boundary belongs to the layer below it: 2000 is layer 1 at 1, not layer 2 at 0. Zero HP
  // stays in layer 0 instead of falling to -1.
  for (const Case& c : {Case{3000, 2, 1}, Case{2000, 1, 1}, Case{1999, 1, 0.999f}, Case{0, 0, 0}}) {
    int32_t layer = -1;
    float percent = -1;
    boss->GetLayerAndPercent(c.hp, layer, percent);
    EXPECT_EQ(layer, c.layer) << c.hp;
    EXPECT_NEAR(percent, c.percent, 1e-6) << c.hp;
  }
  Record(1000, 1000, 15);  // 1000 / 15 does not divide evenly: rounding must not give an empty sixteenth layer
  EXPECT_EQ(boss->layerText->GetText(), "x15");
  Record(0, 0, 0);  // never filled
  EXPECT_EQ(boss->layerText->GetText(), "x1");
  EXPECT_EQ(boss->currentPercent, 0);
}

TEST_F(BossBarTest, BossModeCountsDamageAgainstSegmentsAndReports) {
  auto record = Record(10000, 10000, 1);
  record->bossHpData->isBoss = true;
  // Segments are ranges of damage taken, not of HP left, and follow each other without gaps.
  record->bossHpData->AddData(New<BossHpData>(0, 1000));
  record->bossHpData->AddData(New<BossHpData>(1000, 5000));
  record->bossHpData->AddData(New<BossHpData>(5000, 10000));
  manager->Reset();
  EXPECT_EQ(boss->layerText->GetText(), "");
  EXPECT_FALSE(boss->level->Owner()->IsActiveSelf());
  EXPECT_EQ(boss->buffList->LocalPosition(), Vector3(-111, -173, 0));
  std::vector<std::tuple<int32_t, double, double>> reports;
  Callback<void(int32_t, double, double)> listener(
      [&](int32_t delta, double total, double max) { reports.emplace_back(delta, total, max); });
  // The callback is a named object so that the same one can be removed below, before the list it
  // refers to goes out of scope.
  BattleEvent::OnBattleBossHpChange.Add(listener);
  boss->AnimateHp(-2500, 0, 0, 0);
  EXPECT_EQ(boss->layerText->GetText(), "x1");
  // 2500 damage lies 1500 into the second segment, which spans 4000: 1500 / 4000 = 0.375. The
  // label counts the segments already passed.
  EXPECT_FLOAT_EQ(boss->GetHpBar(1)->GetFillAmount(), 0.375f);
  boss->AnimateHp(-4500, 0, 0, 0);
  EXPECT_EQ(boss->layerText->GetText(), "x2");
  EXPECT_EQ(boss->GetHpBar(2)->GetFillAmount(), 1);  // the last segment always shows full
  EXPECT_EQ(boss->currentLayer, boss->targetLayer);  // no trail in boss mode
  BattleEvent::OnBattleBossHpChange.Remove(listener);
  // Each report carries the change, the damage summed so far (2500, then 2500 + 4500 = 7000) and
  // the maximum.
  EXPECT_EQ(reports, (std::vector<std::tuple<int32_t, double, double>>{{-2500, 2500, 10000}, {-4500, 7000, 10000}}));
}

TEST_F(BossBarTest, LayersWrapAroundTheBarsAndTheMpMarkerFollowsItsFill) {
  Record(1000, 1000, 1);
  // Three bars serve higher layers by wrapping: 4 % 3 = 1. A negative layer has no bar.
  EXPECT_EQ(boss->GetHpBar(4), boss->bar[1]);
  EXPECT_FALSE(boss->GetHpBar(-1));
  boss->AnimateMp(50);
  // 50 of 100 is half the bar within 1 s. Four frames of 0.125 s cover 0.25, where the marker's
  // curve from -50 to 50 gives -25.
  EXPECT_EQ(boss->mpSpeed, 0.5f);
  Frames(4);
  EXPECT_FLOAT_EQ(boss->mp_bar->GetFillAmount(), 0.25f);
  EXPECT_FLOAT_EQ(boss->mp_indicator->GetRectTransform()->AnchoredPosition().x, -25);
  boss->SetScale({2, 2, 2});
  EXPECT_EQ(boss->GetTransform()->LocalScale(), Vector3::One());
  boss->AnimateSp(100);
  EXPECT_EQ(boss->sp, 0);
}

TEST_F(BossBarTest, MpOverItsMaximumShowsAFullBarThatStaysPut) {
  auto record = New<BattleHudData>();
  record->hp = record->hp_max = 1000;
  record->layerCount = 1;
  record->mp = 150;
  record->mp_max = 100;
  boss->SetData(record);
  manager->Reset();
  // 150 of 100 is limited to 1 in the stored size too, so later frames have nothing to animate.
  EXPECT_EQ(boss->mp_size, 1.0f) << "the bar holds what it shows";
  Frames(3);
  EXPECT_EQ(boss->mp_bar->GetFillAmount(), 1.0f);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
