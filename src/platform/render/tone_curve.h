// The renderer's colour maths on the CPU: authored sRGB colours read as linear light, and
// linear light shown through the exposure and the filmic curve the lit shaders end with. For
// what is drawn without the GPU (a clear colour, a level's picture) to match what is drawn
// with it.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/math/color.h"
#include "platform/math/vec.h"

namespace wf {

/// Linear light of an sRGB colour (gamma 2.2, as the shaders read colours).
inline Vec3 LinearFromSrgb(const Color& c) {
  return {std::pow(std::max(c.r, 0.0f), 2.2f), std::pow(std::max(c.g, 0.0f), 2.2f),
          std::pow(std::max(c.b, 0.0f), 2.2f)};
}

/// Linear light on the screen: times `exposure`, through the filmic curve, back to sRGB.
inline Vec3 ToneMapToSrgb(const Vec3& c, float exposure) {
  auto f = [&](float x) {
    x = std::max(x, 0.0f) * exposure;
    const float m = (x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f);
    return std::pow(std::clamp(m, 0.0f, 1.0f), 1.0f / 2.2f);
  };
  return {f(c.x), f(c.y), f(c.z)};
}

}  // namespace wf
