// A body part that can come off: bumpers, bonnet, boot lid, doors.
//
// It starts rigidly attached (in the vehicle's hierarchy, no rigid body of its own). Crash
// forces measured at its check points by the body deformation wear it down until it comes
// loose: it gets its own rigid body and hangs from the vehicle body on a hinge chosen at
// random from its set-ups, and the damageable parts under it (glass, lamps) are killed. It
// falls off (leaves the vehicle's hierarchy) when the hinge breaks, when the hinge point
// drifts more than 0.5 m from its place on the body, or at once when it has no hinge.
// While loose it forwards its own contacts to the body deformation and the vehicle body.
#pragma once

#include <vector>

#include "core/layer.h"
#include "damage/part_joint.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class DamageableObject;
class Collider;
class RigidBody;
class HingeJoint;
class VehicleDamageController;
class LoosePartListener;

class DetachableObject : public Component {
 public:
  /// Seconds a torn-off part passes through its car before they collide again.
  static constexpr float kFallAwaySeconds = 0.5f;
  // Authored.
  /// kg: the loose part's own mass, also taken off the vehicle body.
  float Mass = 0.1f;
  /// Linear drag of the loose part, 1/s.
  float Drag = 0.0f;
  float AngularDrag = 0.05f;
  /// Resistance to coming loose: 0 = loose from the start; below 0 never loose by damage.
  float LooseForce = 1.0f;
  /// Force (N) at which the physics engine breaks the hinge.
  float BreakForce = 25.0f;
  /// Hinge set-ups to choose from; empty means no hinge.
  std::vector<PartJoint> Joints;
  /// Points (part-local) at which crash forces are measured.
  std::vector<Vec3> DamageCheckPoints{Vec3::Zero()};
  /// Forces wear the part down cumulatively (true) or must each reach LooseForce (false).
  bool UseLoseHealth = true;
  /// Move the part to LayerAfterDetach when it is detached.
  bool SetNewLayerAfterDetach = false;
  Layer LayerAfterDetach;

  /// One share of a crash force at one check point (called by the body deformation).
  void SetDamageForce(float force);

  bool IsLoose() const { return isLoose_; }
  bool IsDetached() const { return isDetached_; }
  /// The hinge made when the part came loose, or nullptr (never made, or broken).
  HingeJoint* Hinge() const;
  /// Local position at start (relative to the parent).
  const Vec3& InitialPos() const { return initialPos_; }
  bool ChildsIsDestroyed() const { return childsIsDestroyed_; }
  float LooseHealth() const { return looseHealth_; }
  RigidBody* RB() const;
  RigidBody* ParentBody() const;
  /// The hinge point in the parent's space at the moment the part came loose.
  const Vec3& OnStartJointPos() const { return onStartJointPos_; }

  void VisitFields(FieldVisitor& f) override;
  /// Set-up before the first frame.
  void Start() override;
  /// The per-frame check while loose: kills the parts under it once, detaches when the hinge
  /// is gone or has drifted.
  void Update() override;
  /// Forwards contacts of the loose part.
  void OnCollisionEnter(const Collision& collision) override;
  /// The hinge broke.
  void OnJointBreak(float breakForce) override;

  /// Rewinding time only: a loose or fallen-off part is put back on the vehicle as it was
  /// before it came loose, worn down to `looseHealth`: its own body and
  /// hinge go, its colliders are as they were, the vehicle body's mass is what it was.
  void Reattach(float looseHealth);
  /// Rewinding time only: a part that fell off hangs again as it did just before: back under
  /// the vehicle, its layer as it was, on the hinge it came loose on (made anew when the
  /// physics engine broke it). Its body stays; the caller puts it where it was.
  void Rehang();

 private:
  void SetAsLoose();
  void Detach();
  void UndoDetach();
  void MakeHinge(const PartJoint& j, RigidBody& parent);

  std::vector<Ref<DamageableObject>> destroyableChilds_;
  std::vector<Ref<Collider>> colliders_;
  Ref<RigidBody> rb_;
  Ref<RigidBody> parentBody_;
  Ref<VehicleDamageController> controller_;
  /// The component beside the damage controller that hears this part's contacts (the vehicle).
  Ref<Component> vehicle_;
  Ref<HingeJoint> hinge_;
  // What coming loose changed, to put it back (Reattach).
  Ref<Object> startParent_;
  Quat initialRot_;
  float parentMassBefore_ = 0.0f;
  std::vector<bool> collidersWereOn_;
  Vec3 onStartJointPos_;
  Vec3 initialPos_;
  /// The set-up the hinge was made from, or -1.
  int jointIndex_ = -1;
  int layerBeforeDetach_ = 0;
  float looseHealth_ = 0.0f;
  bool childsIsDestroyed_ = false;
  bool isLoose_ = false;
  bool isDetached_ = false;
};

}  // namespace wf
