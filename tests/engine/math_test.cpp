/*
 * Checks the numeric rules of the maths types, chiefly at their edges: zero lengths, empty ranges,
 * NaN, infinities and integer limits. The tests stand alone and share just a tolerance and a
 * vector comparison. Results that must be exact are compared with EXPECT_EQ, and those that carry
 * rounding with EXPECT_NEAR. Random keeps its state between calls, so the repeat test seeds it
 * before each sequence it compares.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/functions.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/random.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace Engine {
namespace {

constexpr float kTolerance = 1e-4f;

// Compares axis by axis, so a failure names the component that is off. The damping test passes a
// wider tolerance because it approaches its target gradually.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Vector, ZeroAndTinyVectorsNormaliseToZero) {
  EXPECT_EQ(Vector2().Normalized(), Vector2::Zero());
  // A length of 1e-7 is too short to give a usable direction, so the result is zero and not a unit
  // vector.
  EXPECT_EQ(Vector3(1e-7f, 0, 0).Normalized(), Vector3::Zero());
  EXPECT_EQ(Vector4().Normalized(), Vector4::Zero());
  EXPECT_NEAR(Vector3(3, 4, 0).Normalized().Magnitude(), 1.0f, kTolerance);
  // The zero vector has no direction; the angle is defined as 0 and does not become NaN.
  EXPECT_EQ(Angle(Vector3::Zero(), Vector3::Up()), 0.0f);
}

TEST(Vector, MoveTowardsNeverOvershoots) {
  EXPECT_EQ(MoveTowards(Vector2(0, 0), Vector2(3, 4), 10.0f), Vector2(3, 4));
  // The way to (3, 4) is 5 long, so a step of 2.5 covers half of it. The step of 10 above exceeds
  // the distance and lands exactly on the target.
  EXPECT_EQ(MoveTowards(Vector2(0, 0), Vector2(3, 4), 2.5f), Vector2(1.5f, 2.0f));
  EXPECT_EQ(MoveTowards(1.0f, 2.0f, 5.0f), 2.0f);
  EXPECT_EQ(MoveTowards(1.0f, -2.0f, 0.5f), 0.5f);
  EXPECT_EQ(MoveTowards(1.0f, 2.0f, -0.5f), 0.5f);  // a negative step backs away
  EXPECT_EQ(Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
}

TEST(Scalar, InterpolationAndAngles) {
  // Lerp holds its factor to 1 and stops at 4, while the unclamped form goes on to 2 + 2 * 1.5 =
  // 5. An empty range in InverseLerp gives 0 where a division would fail. Angles take the short
  // way: from 350 to 10 is 20 degrees, and half of that gives 360, which is not wrapped to 0.
  // Repeat brings -1 up into the range as 2, and PingPong turns back at 3, so 4 becomes 2.
  struct Case {
    float actual, expected;
  } cases[] = {
      {Lerp(2.0f, 4.0f, 1.5f), 4.0f},
      {LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f},
      {InverseLerp(2.0f, 2.0f, 3.0f), 0.0f},
      {InverseLerp(2.0f, 4.0f, 3.0f), 0.5f},
      {DeltaAngle(350.0f, 10.0f), 20.0f},
      {DeltaAngle(10.0f, 350.0f), -20.0f},
      {LerpAngle(350.0f, 10.0f, 0.5f), 360.0f},
      {MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f},
      {Repeat(-1.0f, 3.0f), 2.0f},
      {PingPong(4.0f, 3.0f), 2.0f},
      {SmoothStep(0.0f, 1.0f, 0.5f), 0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.actual, c.expected, kTolerance);
}

TEST(Scalar, FloatToIntegerSaturates) {
  // Halves go to the even neighbour: 2.5 falls to 2 and 3.5 rises to 4.
  EXPECT_EQ(RoundToInt(2.5f), 2);
  EXPECT_EQ(RoundToInt(3.5f), 4);
  EXPECT_EQ(RoundToInt(-2.5f), -2);
  EXPECT_EQ(FloorToInt(-0.5f), -1);
  EXPECT_EQ(CeilToInt(0.1f), 1);
  // Casting NaN or an out-of-range float to an integer is undefined in C++, so these results have
  // to be chosen: 0 for NaN and the nearest int32 limit for the rest.
  EXPECT_EQ(RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RoundToInt(1e20f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(FloorToInt(-std::numeric_limits<float>::infinity()), std::numeric_limits<int32_t>::min());
}

TEST(SmoothDamp, ReachesTheTargetWithoutOvershootAndHonoursTheSpeedLimit) {
  // SmoothDamp updates the velocity it is given, so the same variable must be passed on from frame
  // to frame.
  float value = 0.0f, velocity = 0.0f;
  float previous = value;
  for (int frame = 0; frame < 200; ++frame) {
    value = SmoothDamp(value, 10.0f, velocity, 0.3f, 1000.0f, 1.0f / 60.0f);
    ASSERT_LE(value, 10.0f);
    // Together with the bound above, this requires each step to move towards the target or stand
    // still, never back.
    ASSERT_GE(value, previous);
    previous = value;
  }
  EXPECT_NEAR(value, 10.0f, 1e-3f);

  float slow = 0.0f, slowVelocity = 0.0f;
  // The target is 100 away and the smoothing time short, so the speed limit of 2 is what holds the
  // value back.
  for (int frame = 0; frame < 60; ++frame) slow = SmoothDamp(slow, 100.0f, slowVelocity, 0.1f, 2.0f, 1.0f / 60.0f);
  EXPECT_LE(slow, 2.0f + 1e-3f);  // one second at two units a second at most

  Vector3 position, speed;
  for (int frame = 0; frame < 200; ++frame)
    position = SmoothDamp(position, Vector3(3, 4, 0), speed, 0.2f, 1000.0f, 1.0f / 60.0f);
  ExpectNear(position, {3, 4, 0}, 1e-3f);
  EXPECT_EQ(SmoothDamp(1.0f, 5.0f, velocity, 0.3f, 10.0f, 0.0f), 1.0f);  // no time, no move
}

TEST(Quaternion, EulerAnglesRoundTripAndRotateInOrderZXY) {
  const Vector3 angles[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {300, 200, 100}};
  for (Vector3 euler : angles) {
    Quaternion q = Quaternion::FromEuler(euler);
    Quaternion back = Quaternion::FromEuler(q.ToEuler());
    // Compares the rotations and not the three angles, because different triples can describe the
    // same turn.
    EXPECT_LT(Angle(q, back), 0.01f) << euler.x << "," << euler.y << "," << euler.z;
  }
  ExpectNear(Quaternion::FromEuler({0, 90, 0}) * Vector3::Forward(), Vector3::Right());
  // A positive pitch tips forward downwards, hence the minus sign.
  ExpectNear(Quaternion::FromEuler({90, 0, 0}) * Vector3::Forward(), -Vector3::Up());
  // z applies first: the right axis rolls to up, then the yaw leaves up alone.
  ExpectNear(Quaternion::FromEuler({0, 90, 90}) * Vector3::Right(), Vector3::Up());
  // Straight down is a gimbal lock; the turn still comes back.
  Quaternion down = Quaternion::FromEuler({90, 40, 0});
  // At a pitch of 90 degrees yaw and roll turn about the same line, so ToEuler cannot recover them
  // separately; the combined turn is what must survive.
  EXPECT_LT(Angle(down, Quaternion::FromEuler(down.ToEuler())), 0.01f);
}

TEST(Quaternion, SlerpLookAtAndInverse) {
  Quaternion a = Quaternion::Identity(), b = Quaternion::FromEuler({0, 90, 0});
  EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Quaternion::FromEuler({0, 45, 0})), 0.0f, 0.01f);
  // The factor is clamped to 1: a factor of 2 stops at b's 90 degrees and does not go on to 180.
  EXPECT_LT(Angle(Slerp(a, b, 2.0f), b), 0.01f);
  ExpectNear(Quaternion::LookAt(Vector3::Right()) * Vector3::Forward(), Vector3::Right());
  ExpectNear(Quaternion::LookAt(Vector3::Up()) * Vector3::Forward(), Vector3::Up());  // up parallel to forward
  Quaternion q = Quaternion::FromEuler({10, 20, 30});
  ExpectNear(q.Inverse() * (q * Vector3(1, 2, 3)), {1, 2, 3});
  // Neither a zero quaternion nor a zero axis describes a turn, so both give the identity.
  EXPECT_EQ(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity());
  EXPECT_EQ(Quaternion::FromAxisAngle(Vector3::Zero(), 90.0f), Quaternion::Identity());
}

TEST(Matrix4, TrsAppliesScaleRotationTranslationAndInverts) {
  Quaternion rotation = Quaternion::FromEuler({0, 90, 0});
  Matrix4 trs = Matrix4::FromTrs({1, 2, 3}, rotation, {2, 2, 2});
  // The point is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0), then moved to (3, 2, 3).
  // Another order of steps would give another point.
  ExpectNear(trs.MultiplyPoint({0, 0, 1}), Vector3(1, 2, 3) + Vector3(2, 0, 0));
  // A vector is a direction with length, so translation leaves it alone.
  ExpectNear(trs.MultiplyVector({0, 0, 1}), {2, 0, 0});
  Matrix4 product = trs * trs.Inverse();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) EXPECT_NEAR(product(row, column), row == column ? 1.0f : 0.0f, 1e-5f);
  // The scale gives 2 * 2 * 2 = 8; rotation and translation do not change the determinant.
  EXPECT_NEAR(trs.Determinant(), 8.0f, 1e-4f);
  // A y scale of 0 flattens space and cannot be undone; the first element of the inverse is then
  // 0.
  Matrix4 singular = Matrix4::FromTrs({}, Quaternion(), {1, 0, 1});
  EXPECT_EQ(singular.Inverse().m[0], 0.0f);
  // The camera looks along negative z. A point on the near plane, 1 unit away, comes out at depth
  // -1 after the perspective divide.
  ExpectNear(Matrix4::Perspective(90.0f, 1.0f, 1.0f, 10.0f).MultiplyPoint({0, 0, -1}), {0, 0, -1});
  ExpectNear(Matrix4::Orthographic(0, 10, 0, 10, -1, 1).MultiplyPoint({10, 10, 0}), {1, 1, 0});
}

TEST(Color, BytesRoundAndClamp) {
  // Half of 255 is 127.5, which rounds up to 128, and an alpha of 2 is held to 255.
  EXPECT_EQ(Color8(Color(1.0f, 0.5f, 0.0f, 2.0f)), Color8(255, 128, 0, 255));
  // Negative values and NaN both become 0, while 0.2 * 255 gives 51.
  EXPECT_EQ(Color8(Color(-1.0f, std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.0f)), Color8(0, 0, 51, 0));
  EXPECT_EQ(Color8(Color(Color8(17, 34, 200, 9))), Color8(17, 34, 200, 9));
  EXPECT_EQ(Lerp(Color8(0, 0, 0, 0), Color8(255, 255, 255, 255), 0.5f), Color8(128, 128, 128, 128));
  EXPECT_EQ(Color(1, 0.5f, 0.5f) * Color(0.5f, 1, 0, 1), Color(0.5f, 0.5f, 0, 1));
}

TEST(Rect, ContainsHalfOpenAndOverlapsInteriors) {
  Rect r(0, 0, 2, 1);
  EXPECT_TRUE(r.Contains({0, 0}));
  // The low edges belong to the rectangle and the high ones do not, so rectangles side by side
  // share no point.
  EXPECT_FALSE(r.Contains({2, 0.5f}));
  EXPECT_TRUE(Rect(2, 1, -2, -1).Contains({1, 0.5f}));  // negative size counts from the other corner
  EXPECT_TRUE(r.Overlaps(Rect(1, 0.5f, 5, 5)));
  EXPECT_FALSE(r.Overlaps(Rect(2, 0, 1, 1)));  // touching only
  EXPECT_EQ(r.Center(), Vector2(1, 0.5f));
}

TEST(Box, GrowsAndIntersectsInclusively) {
  Box box({0, 0, 0}, {2, -2, 2});
  // The box is built from a centre and a size; the extents are half the size, with the sign of -2
  // dropped.
  EXPECT_EQ(box.extents, Vector3(1, 1, 1));
  // Only x has to grow, from a maximum of 1 to 3; the other sides stay where they were.
  box.Encapsulate(Vector3(3, 0, 0));
  EXPECT_EQ(box.Min(), Vector3(-1, -1, -1));
  EXPECT_EQ(box.Max(), Vector3(3, 1, 1));
  EXPECT_TRUE(box.Contains({3, 1, 1}));
  EXPECT_TRUE(box.Intersects(Box::FromMinMax({3, 1, 1}, {4, 4, 4})));  // sharing a corner
  EXPECT_FALSE(box.Intersects(Box::FromMinMax({3.1f, 0, 0}, {4, 1, 1})));
  // Each axis is clamped by itself: 10 to 3, 0 stays, and -10 to -1.
  EXPECT_EQ(box.ClosestPoint({10, 0, -10}), Vector3(3, 0, -1));
}

TEST(Curve, HermiteSegmentsWithClampedEnds) {
  // The value climbs 5 for each unit of time, so 2.5 gives 10 + 1.5 * 5 = 17.5. Outside the keys
  // the end values hold.
  Curve line = Curve::Linear(1.0f, 10.0f, 3.0f, 20.0f);
  struct Case {
    float time, value;
  } cases[] = {{-5.0f, 10.0f}, {1.0f, 10.0f}, {2.0f, 15.0f}, {2.5f, 17.5f}, {3.0f, 20.0f}, {99.0f, 20.0f}};
  for (const Case& c : cases) EXPECT_NEAR(line.Evaluate(c.time), c.value, kTolerance) << c.time;

  Curve ease{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};  // flat tangents: smooth step
  EXPECT_NEAR(ease.Evaluate(0.25f), SmoothStep(0.0f, 1.0f, 0.25f), kTolerance);
  // An infinite outgoing tangent holds the key's value up to the next key, so 0.9 still gives 1.
  Curve step{{0.0f, 1.0f, 0.0f, INFINITY}, {1.0f, 5.0f, 0.0f, 0.0f}};
  EXPECT_EQ(step.Evaluate(0.9f), 1.0f);

  Curve keys;
  EXPECT_EQ(keys.Evaluate(1.0f), 0.0f);
  // AddKey returns the index at which the key ended up. The key at time 1 goes in front, which
  // moves the one at time 2 to index 1.
  EXPECT_EQ(keys.AddKey({2.0f, 2.0f}), 0);
  EXPECT_EQ(keys.AddKey({1.0f, 1.0f}), 0);  // kept in time order
  EXPECT_EQ(keys.AddKey({2.0f, 7.0f}), 1);  // same time replaces
  EXPECT_EQ(keys.keys.size(), 2u);
  EXPECT_EQ(keys.Evaluate(5.0f), 7.0f);
  // Duration runs from the first key to the last, 2 - 1, and not from time 0.
  EXPECT_EQ(keys.Duration(), 1.0f);
}

TEST(Random, SeededSequencesRepeatAndStayInRange) {
  // Draws integers and then a fraction, so a repeated seed is checked across both kinds of draw.
  // The fraction is scaled to an integer to fit the same list.
  auto draw = [] {
    std::vector<int32_t> numbers;
    for (int i = 0; i < 8; ++i) numbers.push_back(Random::Between(0, 1000));
    numbers.push_back(static_cast<int32_t>(Random::Fraction() * 1e6f));
    return numbers;
  };
  Random::Seed(417);
  const std::vector<int32_t> first = draw();
  Random::Seed(417);
  EXPECT_EQ(draw(), first);
  Random::Seed(418);
  EXPECT_NE(draw(), first);

  // Ranges in both orders, at the ends of the integers, and empty ones.
  std::set<int32_t> seen;
  for (int i = 0; i < 400; ++i) {
    const int32_t upward = Random::Between(-2, 3);
    // The first bound can be drawn and the second cannot, whichever is larger: -2 to 3 gives -2 up
    // to 2, and 3 to -2 gives 3 down to -1.
    EXPECT_TRUE(upward >= -2 && upward < 3) << upward;
    seen.insert(upward);
    const int32_t downward = Random::Between(3, -2);
    EXPECT_TRUE(downward > -2 && downward <= 3) << downward;
    const float fraction = Random::Fraction();
    EXPECT_TRUE(fraction >= 0.0f && fraction < 1.0f) << fraction;
    const float between = Random::BetweenFloats(2.5f, -1.0f);
    EXPECT_TRUE(between >= -1.0f && between <= 2.5f) << between;
  }
  // With 400 draws over five values, each of them is practically certain to have come up.
  EXPECT_EQ(seen, (std::set<int32_t>{-2, -1, 0, 1, 2}));
  // An empty range returns its bound.
  EXPECT_EQ(Random::Between(7, 7), 7);
  EXPECT_EQ(Random::BetweenFloats(7.5f, 7.5f), 7.5f);
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
  // The distance between these bounds does not fit in an int32, so a plain subtraction would
  // overflow.
  EXPECT_LT(Random::Between(kLowest, kHighest), kHighest);
  EXPECT_GT(Random::Between(kHighest, kLowest), kLowest);
  EXPECT_EQ(Random::Between(kHighest - 1, kHighest), kHighest - 1);
}

}  // namespace
}  // namespace Engine
