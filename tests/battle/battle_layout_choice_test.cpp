// Choosing a layout template for the occupied slots: descriptor and name scores, ties drawn from the battle's
// random source, boss layouts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_background_directory.h"
#include "battle/battle_layout_descriptor.h"
#include "battle/battle_layout_directory.h"
#include "battle/battle_random.h"
#include "core/errors.h"
#include "engine/math/random.h"

namespace Orrin::Battle {
namespace {

constexpr int32_t kUnfit = BattleLayoutDirectory::kUnfit;
constexpr int32_t kUnreadable = BattleLayoutDirectory::kUnreadable;

List<bool> Occupied(std::initializer_list<int32_t> slots) {
  List<bool> layout;
  for (int32_t i = 0; i < 12; ++i) layout.Add(false);
  for (int32_t slot : slots) layout[slot] = true;
  return layout;
}

List<std::string> Names(std::initializer_list<std::string> names) {
  List<std::string> list;
  for (const std::string& name : names) list.Add(name);
  return list;
}

TEST(LayoutChoice, ScoresNamesAgainstBothSides) {
  // Own front 2, back 0; enemy front 3, back 1.
  auto directory = New<BattleLayoutDirectory>();
  struct Case {
    const char* name;
    int32_t score;
  };
  const Case cases[] = {
      {"a_F2_F3B1_x", 0},
      {"a_F3_F3B3_x", 3},
      {"a_S3_F3B1_x", 1},
      {"a_F2B1_S4_x", 1 + kUnfit},    // S with both enemy rows occupied
      {"a_F0_S4_x", 2 * kUnfit},      // unfit on both sides
      {"a_F2_x", kUnreadable},        // three parts
      {"a_F3B_F3B1_x", kUnreadable},  // odd length
      {"a_X5F2_F3B1_x", 0},           // an unknown letter's pair is skipped
      {"a_Fx_F3B1_x", kUnfit},        // a letter reads -1, unfit for any count
      {"a__F3B1_x", 0},               // an empty descriptor scores 0, whatever the line-up
  };
  for (const Case& c : cases) {
    Map<std::string, int32_t> own, enemy;
    EXPECT_EQ(directory->Evaluate(c.name, 2, 0, 3, 1, own, enemy), c.score) << c.name;
  }
  Map<std::string, int32_t> cache;
  EXPECT_EQ(directory->Evaluate("", 0, 0, cache), 0);
  EXPECT_EQ(directory->Evaluate("f3b3", 2, 1, cache), 3);
  EXPECT_EQ(cache.Get("f3b3"), 3);
  EXPECT_EQ(directory->Evaluate("F3B", 2, 0, cache), kUnreadable);
  EXPECT_FALSE(cache.ContainsKey("F3B")) << "an unreadable descriptor is not cached";
  EXPECT_EQ(directory->Evaluate("F1", 2, 0, cache), kUnfit);
  EXPECT_EQ(cache.Get("F1"), kUnfit);
}

TEST(LayoutChoice, LowestScoreWinsAndTiesDrawFromTheBattleRandomSource) {
  auto directory = New<BattleLayoutDirectory>();
  directory->directory = "layouts";
  directory->defaultName = "layouts/default.template";
  directory->names = Names({"a_F3_F3B3_x", "a_F2_F3B1_x", "b_F2_F3B1_y", "a_F2_x"});
  const List<bool> layout = Occupied({0, 1, 6, 7, 8, 9});
  EXPECT_EQ(directory->GetValidBattleLayout(layout).Count(), 2);

  // Two names tie at 0: one draw of Range(0, 2) picks, and the same state picks the same again.
  auto random = New<BattleRandom>(42);
  random->SavePlayState();
  const std::string first = directory->SelectBattleLayout(layout, random);
  auto twin = New<BattleRandom>(42);
  const int32_t draw = twin->Range(0, 2);
  EXPECT_EQ(first, std::string("layouts/") + (draw == 0 ? "a_F2_F3B1_x" : "b_F2_F3B1_y") + ".template");
  random->LoadPlayState();
  EXPECT_EQ(directory->SelectBattleLayout(layout, random), first);

  // A single candidate still draws; when only unreadable names remain they all are candidates.
  directory->names = Names({"a_F2_x", "c_F2_F3B1_z"});
  auto counted = New<BattleRandom>(7), reference = New<BattleRandom>(7);
  EXPECT_EQ(directory->SelectBattleLayout(layout, counted), "layouts/c_F2_F3B1_z.template");
  reference->Range(0, 1);
  EXPECT_EQ(counted->Range(0, 1000), reference->Range(0, 1000));
  directory->names = Names({"a_F2_x"});
  EXPECT_EQ(directory->SelectBattleLayout(layout, counted), "layouts/a_F2_x.template");

  directory->names = Names({});
  EXPECT_EQ(directory->SelectBattleLayout(layout, counted), "layouts/default.template");
}

TEST(LayoutChoice, BossLayoutsScoreTheOwnSideOfTheirId) {
  auto directory = New<BattleLayoutDirectory>();
  directory->directory = "boss";
  directory->defaultName = "boss/default.template";
  directory->bossNames = Names({"b_F3_7_x", "b_F2_ 7_y", "b_F3_8_z"});
  Map<std::string, int32_t> cache;
  EXPECT_EQ(directory->Evaluate("b_F3_7_x", 7, 2, 0, cache), 1);
  EXPECT_EQ(directory->Evaluate("b_F3_8_z", 7, 2, 0, cache), kUnreadable);
  EXPECT_EQ(directory->Evaluate("b_F3_seven_z", 7, 2, 0, cache), kUnreadable);
  auto random = New<BattleRandom>(1);
  EXPECT_EQ(directory->SelectBattleBossLayout(Occupied({0, 1, 6}), 7, random), "boss/b_F2_ 7_y.template");
  // Every name is unreadable for id 9, so all of them tie and one is drawn.
  const std::string drawn = directory->SelectBattleBossLayout(Occupied({0}), 9, random);
  EXPECT_TRUE(drawn == "boss/b_F3_7_x.template" || drawn == "boss/b_F2_ 7_y.template" ||
              drawn == "boss/b_F3_8_z.template")
      << drawn;
}

TEST(LayoutChoice, DescriptorCountsItsSlots) {
  auto descriptor = New<BattleLayoutDescriptor>();
  const std::vector<std::pair<std::string, int32_t>> cases = {{"F3B3", 6}, {"f2S4x9", 6}, {"F3B", 1}, {"", 0}};
  for (const auto& [text, slots] : cases) {
    descriptor->descriptor = text;
    EXPECT_EQ(descriptor->GetMaxSlot(), slots) << text;
  }
}

TEST(BackgroundChoice, DrawsFromTheEnginesGeneratorAndNeedsANameToDraw) {
  auto directory = New<BattleBackgroundDirectory>();
  EXPECT_THROW(directory->SelectBackround(), StateError);
  for (const char* name : {"bg/forest", "bg/desert", "bg/cave", "bg/shore"}) directory->names.Add(name);
  const auto picks = [&] {
    Engine::Random::Seed(7);
    std::vector<std::string> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(directory->SelectBackround());
    return drawn;
  };
  // The start-up's seed decides the backgrounds.
  const std::vector<std::string> first = picks();
  EXPECT_EQ(picks(), first);
}

}  // namespace
}  // namespace Orrin::Battle
