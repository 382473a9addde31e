#include "base/random_core.h"

#include <gtest/gtest.h>

#include <bit>

namespace Orrin::Common {
namespace {

TEST(RandomCore, SeedsAndDrawsTheReplayWords) {
  const auto core = New<RandomCore>(1u);
  EXPECT_EQ(core->x, 1u);
  EXPECT_EQ(core->y, 1812433254u);
  EXPECT_EQ(core->z, 1900727103u);
  EXPECT_EQ(core->w, 3690981084u);
  EXPECT_EQ(core->Get(), 3690984874u);
  EXPECT_EQ(core->GetSeed(), 1812433254u);  // the former y, once drawn
  EXPECT_EQ(core->Get(), 2346916618u);
  EXPECT_EQ(core->Get(), 2899782266u);

  const auto zero = New<RandomCore>(0u);
  EXPECT_EQ(zero->GetState().w, 1900727103u);
  EXPECT_EQ(zero->Get(), 1900725526u);
  EXPECT_EQ(zero->Get(), 1900725046u);
  EXPECT_EQ(zero->Get(), 559298752u);
}

TEST(RandomCore, FloatsAndBytesFromWords) {
  EXPECT_EQ(RandomCore::GetFloatFromInt(0x7FFFFF), 1.0f);
  EXPECT_EQ(RandomCore::GetFloatFromInt(0x800000), 0.0f);
  EXPECT_EQ(RandomCore::GetFloatFromInt(3690984874u), 0.9996846914291382f);
  EXPECT_EQ(RandomCore::GetByteFromInt(0x00FF8000), 0xFF);
  EXPECT_EQ(RandomCore::GetByteFromInt(0x01000000), 0);
}

TEST(RandomCore, RangedDrawsFromSeedOne) {
  struct Case {
    int32_t min, max;
    int32_t expected[3];
  };
  for (const Case& c : {Case{0, 100, {74, 18, 66}}, Case{10, 0, {6, 2, 4}}}) {
    const auto core = New<RandomCore>(1u);
    for (const int32_t expected : c.expected) EXPECT_EQ(Random::RangedRandom(core, c.min, c.max), expected);
  }
  const auto core = New<RandomCore>(1u);
  for (const uint32_t bits : {0xc03fcc56u, 0xbf3e1cdau, 0x3e42b9b0u})
    EXPECT_EQ(std::bit_cast<uint32_t>(Random::RangedRandom(core, -3.0f, 7.0f)), bits);
}

TEST(RandomCore, IntegerBoundsAtTheEdges) {
  const auto core = New<RandomCore>(7u);
  const RandomCore::State before = core->GetState();
  EXPECT_EQ(Random::RangedRandom(core, 5, 5), 5);
  EXPECT_EQ(core->GetState().w, before.w);  // equal bounds draw nothing
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Random::RangedRandom(core, 0, 1), 0);
    EXPECT_EQ(Random::RangedRandom(core, 1, 0), 1);
  }
  // The full range divides by 2^32 - 1 without overflowing.
  const auto wide = New<RandomCore>(1u);
  EXPECT_EQ(Random::RangedRandom(wide, INT32_MIN, INT32_MAX),
            static_cast<int32_t>(0x80000000u + 3690984874u % 4294967295u));
}

TEST(RandomCore, WritingBackAStateReplaysTheDraws) {
  const auto core = New<RandomCore>(42u);
  core->Get();
  const RandomCore::State saved = core->GetState();
  uint32_t first[10];
  for (uint32_t& value : first) value = core->Get();
  core->SetState(saved);
  for (const uint32_t value : first) EXPECT_EQ(core->Get(), value);
}

TEST(RandomCore, ShapesStayInsideTheirBounds) {
  const auto core = New<RandomCore>(3u);
  for (int i = 0; i < 200; ++i) {
    const Engine::Vector3 unit = Random::RandomUnitVector(core);
    EXPECT_NEAR(unit.Magnitude(), 1.0f, 1e-4f);
    const Engine::Quaternion q = Random::RandomQuaternion(core);
    EXPECT_GE(q.w, 0.0f);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
    const Engine::Vector3 bary = Random::RandomBarycentricCoord(core);
    EXPECT_LE(bary.x + bary.y, 1.0f);
    EXPECT_LE(Random::RandomPointInsideUnitSphere(core).Magnitude(), 1.0001f);
  }
}

}  // namespace
}  // namespace Orrin::Common
