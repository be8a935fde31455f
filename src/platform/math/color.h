// RGBA colour, floats in 0..1 (values above 1 are allowed for emission).
#pragma once

#include "platform/math/mathf.h"

namespace wf {

// Holds four float channels and does its arithmetic on each one without clamping, so a sum can
// pass 1 and a difference can fall below 0. Alpha is treated like the other channels: multiplying
// a colour by 0.5 halves its alpha too. Only the interpolation factor is clamped, not the colours
// it blends.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;

  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

  /// Per-channel linear interpolation with t clamped to 0..1.
  static constexpr Color Lerp(const Color& x, const Color& y, float t) {
    t = mathf::Clamp01(t);
    // Red going from 0.2 to 0.6 at t 0.25 gives 0.2 + 0.4 * 0.25 = 0.3.
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  // Not the same as Red() + Green(), which gives 1, 1, 0 with alpha 2.
  static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

}  // namespace wf
