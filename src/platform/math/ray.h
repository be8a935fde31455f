// A half-line: origin and unit direction, world space.
#pragma once

#include "platform/math/vec.h"

namespace wf {

struct Ray {
  Vec3 origin;
  Vec3 direction{0, 0, 1};
  constexpr Ray() = default;
  Ray(const Vec3& o, const Vec3& d) : origin(o), direction(d.Normalized()) {}
  constexpr Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace wf
