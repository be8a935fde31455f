/*
 * Carries a part's health from set-up to death and back. SetDamage and Kill ignore a dead part;
 * otherwise damage listeners run first, then, on death, the death listeners and DoDeath.
 * RewindHealth calls Kill or Revive just when the health crosses zero.
 */
#include "damage/damageable_object.h"

#include "platform/geometry/mesh.h"
#include "platform/render/renderer.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void DamageableObject::VisitFields(FieldVisitor& f) {
  f("Health", Health);
  f("MaxDamage", MaxDamage);
}

void DamageableObject::Awake() { InitDamageObject(); }

void DamageableObject::InitDamageObject() {
  if (isInited_) return;
  isInited_ = true;
  initHealth_ = Health;
}

float DamageableObject::GetClampedDamage(float damage) const {
  if (damage < 0.0f) return 0.0f;
  if (damage > MaxDamage) return MaxDamage;
  return damage;
}

void DamageableObject::SetDamage(float damage) {
  damage = GetClampedDamage(damage);
  if (Health <= 0.0f) return;
  Health -= damage;
  // Listeners get the clamped damage, not the health lost: at Health 10 and MaxDamage 50, a hit of
  // 80 reports 50 and leaves -40.
  ActionExtentions::SafeInvoke(OnSetDamageAction, damage);
  if (Health <= 0.0f) {
    ActionExtentions::SafeInvoke(OnDeathAction);
    DoDeath();
  }
}

void DamageableObject::Kill() {
  if (Health <= 0.0f) return;
  ActionExtentions::SafeInvoke(OnSetDamageAction, Health);
  Health = 0.0f;
  ActionExtentions::SafeInvoke(OnDeathAction);
  DoDeath();
}

void DamageableObject::RewindHealth(float health) {
  const bool wasDead = IsDead();
  if (wasDead && health > 0.0f) {
    // Set first, so that Revive already finds the part alive.
    Health = health;
    Revive();
  } else if (!wasDead && health <= 0.0f) {
    Kill();
    // Kill leaves Health at 0; the rewound value may be lower, such as -5.
    Health = health;
  } else {
    Health = health;
  }
}

MeshFilter* DamageableObject::MeshHolder() {
  if (!meshHolder_) meshHolder_ = GetComponent<MeshFilter>();
  return meshHolder_.Get();
}

Vec3 DamageableObject::LocalCenterPoint() {
  MeshFilter* holder = MeshHolder();
  if (!holder) return Vec3::Zero();
  if (!localCenterPoint_) {
    // The mesh as drawn now (the deformation's own copy once it has made one); no copy here.
    const Mesh* mesh = holder->SharedMesh().get();
    if (!mesh || mesh->Vertices().empty()) return Vec3::Zero();  // nothing to average yet
    Vec3 sum;
    for (const Vec3& v : mesh->Vertices()) sum += v;
    // Kept from here on: later dents do not shift it.
    localCenterPoint_ = sum / static_cast<float>(mesh->Vertices().size());
  }
  return *localCenterPoint_;
}

}  // namespace wf
