#pragma once
// Colours: `Color` with float channels in [0, 1] (values outside are kept, for HDR work), and `Color8` with one
// byte per channel, as images and vertex streams store them.

#include <cstdint>

#include "engine/math/vector.h"

namespace Engine {

struct Color8;

struct Color {
  ORRIN_VALUE(Color);

  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}
  /// Each byte over 255.
  Color(Color8 c);

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  /// Channel-wise product, as tinting multiplies.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr bool operator==(const Color&) const = default;

  /// Rec. 601 luma of the colour, the grey that keeps its brightness.
  constexpr float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  constexpr explicit operator Vector4() const { return {r, g, b, a}; }
};

struct Color8 {
  ORRIN_VALUE(Color8);

  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;

  constexpr Color8() = default;
  constexpr Color8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : r(r), g(g), b(b), a(a) {}
  /// Each channel clamped to [0, 1] and rounded to the nearest byte.
  Color8(Color c);
  constexpr bool operator==(const Color8&) const = default;
};

/// Channel-wise Lerp with t clamped to [0, 1].
Color Lerp(Color a, Color b, float t);
Color8 Lerp(Color8 a, Color8 b, float t);

}  // namespace Engine
