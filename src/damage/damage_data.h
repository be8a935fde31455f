// What one contact point hands to the body deformation: where, how hard, which way.
#pragma once

#include "platform/math/vec.h"

namespace wf {

struct DamageData {
  /// Contact point, world space, metres.
  Vec3 DamagePoint;
  /// Force vector of the contact, world space (impulse × 0.001 or the relative velocity).
  Vec3 DamageForce;
  /// Direction of the surface at the contact, world space, unit length.
  Vec3 SurfaceNormal;
  /// 1, or less when the other body is much lighter than the vehicle.
  float MassFactor = 1.0f;
};

}  // namespace wf
