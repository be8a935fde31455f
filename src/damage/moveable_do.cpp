/*
 * Successive shifts accumulate, because each starts from the part's current local position.
 */
#include "damage/moveable_do.h"

#include "platform/scene/transform.h"

namespace wf {

void MoveableDO::MoveObject(const Vec3& damageVelocity) {
  Transform& t = transform();
  t.SetLocalPosition(t.LocalPosition() + damageVelocity);
}

}  // namespace wf
