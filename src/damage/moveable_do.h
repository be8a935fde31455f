// A damageable part a crash can shift out of place.
#pragma once

#include "damage/damageable_object.h"

namespace wf {

class MoveableDO : public DamageableObject {
 public:
  /// Adds the shift to the part's local position (relative to its parent), metres.
  void MoveObject(const Vec3& damageVelocity);
};

}  // namespace wf
