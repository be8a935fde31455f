// Axis-aligned box given by centre and half-size.
#pragma once

#include "platform/math/vec.h"

namespace wf {

// Stores a box as centre and half-size and works out its corners on demand; growing it to include
// a point or box merges the corners and rebuilds both fields. Sizes should not be negative: Min
// would then exceed Max and Contains would reject every point.
struct Bounds {
  Vec3 center;
  Vec3 extents;  ///< half the size on each axis

  constexpr Bounds() = default;
  constexpr Bounds(const Vec3& center_, const Vec3& size) : center(center_), extents(size * 0.5f) {}
  static constexpr Bounds FromMinMax(const Vec3& mn, const Vec3& mx) {
    // Corners at 2 and 6 give centre 4 and size 4, which the constructor halves to extents 2.
    return Bounds((mn + mx) * 0.5f, mx - mn);
  }

  constexpr Vec3 Size() const { return extents * 2.0f; }
  constexpr Vec3 Min() const { return center - extents; }
  constexpr Vec3 Max() const { return center + extents; }

  void SetMinMax(const Vec3& mn, const Vec3& mx) { *this = FromMinMax(mn, mx); }
  void Encapsulate(const Vec3& p) { SetMinMax(Vec3::Min(Min(), p), Vec3::Max(Max(), p)); }
  void Encapsulate(const Bounds& b) { SetMinMax(Vec3::Min(Min(), b.Min()), Vec3::Max(Max(), b.Max())); }
  // The amount is added to the full size, so Expand(1) moves each face out by 0.5.
  void Expand(float amount) { extents += Vec3::One() * (amount * 0.5f); }

  constexpr bool Contains(const Vec3& p) const {
    const Vec3 mn = Min(), mx = Max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
  }
  constexpr bool Intersects(const Bounds& b) const {
    const Vec3 amn = Min(), amx = Max(), bmn = b.Min(), bmx = b.Max();
    // Boxes that merely touch count as intersecting; a gap on one axis is enough to part them.
    return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z &&
           amx.z >= bmn.z;
  }
  /// Squared distance from p to the box; 0 inside.
  float SqrDistance(const Vec3& p) const {
    const Vec3 mn = Min(), mx = Max();
    float d = 0;
    for (int i = 0; i < 3; ++i) {
      const float v = p[i];
      // An axis on which p is within the box adds nothing; 3 outside on x and 4 on y give 9 + 16 =
      // 25.
      if (v < mn[i])
        d += (mn[i] - v) * (mn[i] - v);
      else if (v > mx[i])
        d += (v - mx[i]) * (v - mx[i]);
    }
    return d;
  }
  constexpr Vec3 ClosestPoint(const Vec3& p) const {
    const Vec3 mn = Min(), mx = Max();
    return {mathf::Clamp(p.x, mn.x, mx.x), mathf::Clamp(p.y, mn.y, mx.y), mathf::Clamp(p.z, mn.z, mx.z)};
  }
};

}  // namespace wf
