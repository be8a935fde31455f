// Base of every vehicle part a crash can hurt: a health value, a cap on the damage of one
// hit, callback lists on damage and on death, and an overridable death operation called once
// when the health runs out. Nothing restores health: a dead part stays dead.
#pragma once

#include <limits>
#include <optional>

#include "core/action_extentions.h"
#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class MeshFilter;

class DamageableObject : public Component {
 public:
  /// Current health; dead at 0 or less; may go below 0.
  float Health = 100.0f;
  /// Largest damage one hit can take off.
  float MaxDamage = std::numeric_limits<float>::infinity();

  /// Raised with the damage of each hit on a living part (Health already reduced).
  CallbackList<float> OnSetDamageAction;
  /// Raised once when the part dies, before DoDeath.
  CallbackList<> OnDeathAction;

  bool IsInited() const { return isInited_; }
  /// Health when the part was initialised.
  float InitHealth() const { return initHealth_; }
  bool IsDead() const { return Health <= 0.0f; }

  /// The mesh filter on the part's own object; cached once found, looked up again while
  /// there is none.
  MeshFilter* MeshHolder();
  /// Mean of the vertices of the mesh the holder renders, in the part's local coordinates,
  /// computed once and cached; (0, 0, 0) while the part has no mesh holder (not cached).
  Vec3 LocalCenterPoint();

  /// Applies one hit: clamped to 0..MaxDamage, ignored on a dead part.
  virtual void SetDamage(float damage);
  /// Kills a living part at once, whatever its health and MaxDamage.
  void Kill();
  /// damage clamped to 0..MaxDamage.
  float GetClampedDamage(float damage) const;
  /// Initialises once: records InitHealth. Later calls do nothing.
  virtual void InitDamageObject();
  /// What happens when the part dies; called once, by SetDamage or Kill.
  virtual void DoDeath() {}
  /// Rewinding time only: sets the health the part had at an earlier moment. A dead part
  /// given health back is mended (Revive); a living one given none dies as by a hit.
  void RewindHealth(float health);

  void VisitFields(FieldVisitor& f) override;
  /// Set-up at creation: InitDamageObject() through the virtual slot.
  void Awake() override;

 protected:
  /// Undoes what DoDeath showed (rewinding time); nothing for a plain part.
  virtual void Revive() {}

  bool isInited_ = false;
  float initHealth_ = 0.0f;

 private:
  Ref<MeshFilter> meshHolder_;
  std::optional<Vec3> localCenterPoint_;
};

}  // namespace wf
