/*
 * Delivers the strongest collected hit to its part, then clears it.
 */
#include "damage/damageable_object_data.h"

namespace wf {

void DamageableObjectData::ApplyDamage() {
  if (Damage > 0.0f)
    if (wf::DamageableObject* part = DamageableObject.Get()) part->SetDamage(Damage);
  Damage = 0.0f;
}

}  // namespace wf
