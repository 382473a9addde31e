#include "base/random_core.h"

#include <bit>
#include <cmath>

namespace Orrin::Common {

namespace {

constexpr uint32_t kSeedMultiplier = 0x6C078965u;
constexpr uint32_t kFloatMask = 0x7FFFFFu;
/// One unit above 2^-23, so that the largest masked value maps to exactly 1.
constexpr float kFloatScale = std::bit_cast<float>(0x34000001u);
constexpr int kByteShift = 15;

}  // namespace

RandomCore::RandomCore(uint32_t seed) { SetSeed(seed); }

void RandomCore::SetSeed(uint32_t seed) {
  HOOK(SetSeed, seed);
  x = seed;
  y = x * kSeedMultiplier + 1u;
  z = y * kSeedMultiplier + 1u;
  w = z * kSeedMultiplier + 1u;
}

uint32_t RandomCore::Get() {
  HOOK(Get);
  const uint32_t t = x ^ (x << 11);
  x = y;
  y = z;
  z = w;
  w = w ^ (w >> 19) ^ t ^ (t >> 8);
  return w;
}

float RandomCore::GetFloat() {
  HOOK(GetFloat);
  return GetFloatFromInt(Get());
}

float RandomCore::GetSignedFloat() {
  HOOK(GetSignedFloat);
  const float f = GetFloat();
  return f + f - 1.0f;
}

float RandomCore::GetFloatFromInt(uint32_t value) {
  HOOK_STATIC(GetFloatFromInt, value);
  return static_cast<float>(value & kFloatMask) * kFloatScale;
}

uint8_t RandomCore::GetByteFromInt(uint32_t value) {
  HOOK_STATIC(GetByteFromInt, value);
  return static_cast<uint8_t>((value >> kByteShift) & 0xFFu);
}

uint32_t RandomCore::GetSeed() {
  HOOK(GetSeed);
  return x;
}

RandomCore::State RandomCore::GetState() {
  HOOK(GetState);
  return State{x, y, z, w};
}

void RandomCore::SetState(State value) {
  HOOK(SetState, value);
  x = value.x;
  y = value.y;
  z = value.z;
  w = value.w;
}

float Random::RangedRandom(const Ref<RandomCore>& core, float min, float max) {
  HOOK_STATIC(RangedRandom, core, min, max);
  const float a = core->GetFloat();
  const float low = a * min;
  const float high = (1.0f - a) * max;
  return low + high;
}

int32_t Random::RangedRandom(const Ref<RandomCore>& core, int32_t min, int32_t max) {
  HOOK_STATIC(RangedRandom, core, min, max);
  if (min == max) return min;
  const uint32_t umin = static_cast<uint32_t>(min);
  const uint32_t umax = static_cast<uint32_t>(max);
  if (min < max) return static_cast<int32_t>(umin + core->Get() % (umax - umin));
  return static_cast<int32_t>(umin - core->Get() % (umin - umax));
}

float Random::Random01(const Ref<RandomCore>& core) {
  HOOK_STATIC(Random01, core);
  return core->GetFloat();
}

Engine::Vector3 Random::RandomUnitVector(const Ref<RandomCore>& core) {
  HOOK_STATIC(RandomUnitVector, core);
  const float z = core->GetSignedFloat();
  const float theta = RangedRandom(core, 0.0f, kTwoPi);
  const float r = std::sqrt(1.0f - z * z);
  return {r * std::cos(theta), r * std::sin(theta), z};
}

Engine::Vector3 Random::RandomUnitVector2(const Ref<RandomCore>& core) {
  HOOK_STATIC(RandomUnitVector2, core);
  const float theta = RangedRandom(core, 0.0f, kTwoPi);
  return {std::cos(theta), std::sin(theta), 0.0f};
}

Engine::Quaternion Random::RandomQuaternion(const Ref<RandomCore>& core) {
  HOOK_STATIC(RandomQuaternion, core);
  const float a = RangedRandom(core, -1.0f, 1.0f);
  const float b = RangedRandom(core, -1.0f, 1.0f);
  const float c = RangedRandom(core, -1.0f, 1.0f);
  const float d = RangedRandom(core, -1.0f, 1.0f);
  const float k = 1.0f / std::sqrt(a * a + b * b + c * c + d * d);
  Engine::Quaternion q(a * k, b * k, c * k, d * k);
  if (q.w < 0.0f) q = Engine::Quaternion(-q.x, -q.y, -q.z, -q.w);
  return q;
}

Engine::Quaternion Random::RandomQuaternionUniformDistribution(const Ref<RandomCore>& core) {
  HOOK_STATIC(RandomQuaternionUniformDistribution, core);
  const float u = RangedRandom(core, 0.0f, 1.0f);
  const float theta1 = RangedRandom(core, 0.0f, kTwoPi);
  const float theta2 = RangedRandom(core, 0.0f, kTwoPi);
  const float outer = std::sqrt(1.0f - u);
  const float inner = std::sqrt(u);
  Engine::Quaternion q(outer * std::sin(theta1), outer * std::cos(theta1), inner * std::sin(theta2),
                       inner * std::cos(theta2));
  if (q.w < 0.0f) q = Engine::Quaternion(-q.x, -q.y, -q.z, -q.w);
  return q;
}

Engine::Vector3 Random::RandomPointInsideCube(const Ref<RandomCore>& core, Engine::Vector3 extents) {
  HOOK_STATIC(RandomPointInsideCube, core, extents);
  const float x = RangedRandom(core, -extents.x, extents.x);
  const float y = RangedRandom(core, -extents.y, extents.y);
  const float z = RangedRandom(core, -extents.z, extents.z);
  return {x, y, z};
}

Engine::Vector3 Random::RandomPointBetweenCubes(const Ref<RandomCore>& core, Engine::Vector3 min, Engine::Vector3 max) {
  HOOK_STATIC(RandomPointBetweenCubes, core, min, max);
  auto axis = [&](float low, float high) {
    const float s = core->GetSignedFloat();
    const float v = s * (high - low);
    return s > 0.0f ? low + v : v - low;
  };
  const float x = axis(min.x, max.x);
  const float y = axis(min.y, max.y);
  const float z = axis(min.z, max.z);
  return {x, y, z};
}

Engine::Vector3 Random::RandomPointInsideUnitSphere(const Ref<RandomCore>& core) {
  HOOK_STATIC(RandomPointInsideUnitSphere, core);
  const Engine::Vector3 direction = RandomUnitVector(core);
  return direction * std::pow(Random01(core), kOneThird);
}

Engine::Vector3 Random::RanomPointInsideEllipsoid(const Ref<RandomCore>& core, Engine::Vector3 extents) {
  HOOK_STATIC(RanomPointInsideEllipsoid, core, extents);
  const Engine::Vector3 p = RandomPointInsideUnitSphere(core);
  return {p.x * extents.x, p.y * extents.y, p.z * extents.z};
}

Engine::Vector3 Random::RandomPointBetweenSphere(const Ref<RandomCore>& core, float minRadius, float maxRadius) {
  HOOK_STATIC(RandomPointBetweenSphere, core, minRadius, maxRadius);
  const Engine::Vector3 direction = RandomUnitVector(core);
  const float f = core->GetFloat();
  return direction * ((maxRadius - minRadius) * std::pow(f, kOneThird) + minRadius);
}

Engine::Vector3 Random::RandomPointBetweenEllipsoid(const Ref<RandomCore>& core, Engine::Vector3 maxExtents,
                                                    float minRange) {
  HOOK_STATIC(RandomPointBetweenEllipsoid, core, maxExtents, minRange);
  const Engine::Vector3 direction = RandomUnitVector(core);
  const float range = RangedRandom(core, minRange, 1.0f);
  const Engine::Vector3 scaled(direction.x * maxExtents.x, direction.y * maxExtents.y, direction.z * maxExtents.z);
  return scaled * std::pow(range, kOneThird);
}

Engine::Vector2 Random::RandomPointInsideUnitCircle(const Ref<RandomCore>& core) {
  HOOK_STATIC(RandomPointInsideUnitCircle, core);
  const Engine::Vector3 direction = RandomUnitVector2(core);
  const float f = core->GetFloat();
  return Engine::Vector2(direction.x, direction.y) * std::pow(f, 0.5f);
}

Engine::Vector3 Random::RandomBarycentricCoord(const Ref<RandomCore>& core) {
  HOOK_STATIC(RandomBarycentricCoord, core);
  float a = core->GetFloat();
  float b = core->GetFloat();
  if (a + b > 1.0f) {
    a = 1.0f - a;
    b = 1.0f - b;
  }
  return {a, b, 1.0f - a - b};
}

}  // namespace Orrin::Common
