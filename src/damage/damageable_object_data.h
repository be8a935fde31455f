// The pending damage of one part during a contact: the strongest hit collected since the
// last apply. The body deformation keeps one per damageable part.
#pragma once

#include "damage/damageable_object.h"
#include "platform/scene/ref.h"

namespace wf {

struct DamageableObjectData {
  Ref<wf::DamageableObject> DamageableObject;

  DamageableObjectData() = default;
  explicit DamageableObjectData(wf::DamageableObject* part) : DamageableObject(part) {}

  /// Keeps the larger of the pending damage and `damage` (equal keeps the old one).
  void TrySetMaxDamage(float damage) {
    if (damage > Damage) Damage = damage;
  }
  /// Applies the pending hit through the part's SetDamage (if the part still exists), then
  /// returns to nothing pending in every case.
  void ApplyDamage();
  /// Pending damage, 0 when nothing is pending.
  float PendingDamage() const { return Damage; }

 private:
  float Damage = 0.0f;
};

}  // namespace wf
