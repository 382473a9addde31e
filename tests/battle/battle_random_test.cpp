#include "battle/battle_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "battle/factory.h"

namespace Orrin::Battle {
namespace {

std::vector<int32_t> Draws(BattleRandom& random, int count, int32_t min = 0, int32_t max = 100) {
  std::vector<int32_t> drawn;
  for (int i = 0; i < count; ++i) drawn.push_back(random.Range(min, max));
  return drawn;
}

TEST(BattleRandom, SeedsGiveTheServersSequences) {
  // The same numbers as a plain xorshift128 seeded the same way: the server decided the battle with them.
  auto fortyTwo = New<BattleRandom>(42);
  EXPECT_EQ(Draws(*fortyTwo, 3), (std::vector<int32_t>{83, 62, 95}));
  auto minusOne = New<BattleRandom>(-1);
  EXPECT_EQ(Draws(*minusOne, 3), (std::vector<int32_t>{4, 72, 31}));
  // Seeding again restarts the sequence.
  fortyTwo->Initialize(42);
  EXPECT_EQ(Draws(*fortyTwo, 1), (std::vector<int32_t>{83}));
}

TEST(BattleRandom, RangesInBothOrdersAndEqualBounds) {
  auto random = New<BattleRandom>(7);
  const auto before = random->core->GetState();
  EXPECT_EQ(random->Range(5, 5), 5);
  const auto after = random->core->GetState();
  EXPECT_EQ(before.w, after.w);  // equal integer bounds draw nothing
  EXPECT_EQ(random->Range(5.0f, 5.0f), 5.0f);
  EXPECT_NE(random->core->GetState().w, after.w);  // equal float bounds still draw

  bool sawTen = false;
  for (int i = 0; i < 2000; ++i) {
    const int32_t up = random->Range(0, 10);
    EXPECT_TRUE(up >= 0 && up < 10) << up;
    const int32_t down = random->Range(10, 0);
    EXPECT_TRUE(down > 0 && down <= 10) << down;
    sawTen = sawTen || down == 10;
  }
  EXPECT_TRUE(sawTen);

  // The widest range divides by 4294967295 in unsigned arithmetic: the draw itself, less one wrap at most.
  random->Initialize(42);
  const uint32_t next = New<BattleRandom>(42)->core->Get();
  const int32_t wide = random->Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(static_cast<uint32_t>(wide),
            static_cast<uint32_t>(std::numeric_limits<int32_t>::min()) + next % 4294967295u);
}

TEST(BattleRandom, SavedStateReplaysTheDraws) {
  auto random = New<BattleRandom>(42);
  random->SavePlayState();
  const auto first = Draws(*random, 3);
  random->LoadPlayState();
  EXPECT_EQ(Draws(*random, 3), first);

  // Restoring before any save zeroes the generator, which then returns 0 for ever: every range gives its minimum.
  auto unsaved = New<BattleRandom>(42);
  unsaved->LoadPlayState();
  EXPECT_EQ(Draws(*unsaved, 3, 3, 9), (std::vector<int32_t>{3, 3, 3}));
}

}  // namespace
}  // namespace Orrin::Battle
