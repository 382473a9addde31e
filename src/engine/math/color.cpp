/*
 * Converts colours between float and byte channels; the byte blend works in floats and rounds
 * once, at the end.
 */
#include "engine/math/color.h"

#include <cmath>

namespace Engine {

namespace {
constexpr float kByteMax = 255.0f;

uint8_t ToByte(float channel) {
  // NaN would pass through `Clamp01` unchanged, so it becomes 0 first. A channel of 0.5 gives
  // 127.5 and rounds to 128.
  float clamped = Clamp01(std::isnan(channel) ? 0.0f : channel);
  return static_cast<uint8_t>(std::lround(clamped * kByteMax));
}
}  // namespace

Color::Color(Color8 c) : r(c.r / kByteMax), g(c.g / kByteMax), b(c.b / kByteMax), a(c.a / kByteMax) {}

Color8::Color8(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color8 Lerp(Color8 a, Color8 b, float t) { return Color8(Lerp(Color(a), Color(b), t)); }

}  // namespace Engine
