// A dynamic or kinematic body. Its shape is the compound of the colliders on its object and on
// descendants that have no body of their own. After every physics step the body writes its
// object's world pose; a pose set on the transform by game code moves (teleports) the body.
#pragma once

#include <cstdint>

#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/component.h"

namespace wf {

struct BodySlot;

class RigidBody : public Component {
 public:
  RigidBody() = default;
  ~RigidBody() override;

  /// kg, at least 1e-7.
  float Mass() const { return mass_; }
  void SetMass(float kg);

  /// Centre of mass in the object's local space, metres. Computed from the colliders
  /// (their bounding boxes' centre weighted by volume) until set.
  Vec3 CenterOfMass() const;
  void SetCenterOfMass(const Vec3& local);
  void ResetCenterOfMass();
  /// World space centre of mass.
  Vec3 WorldCenterOfMass() const;

  /// Linear drag, 1/s: the velocity loses drag × dt of itself every step.
  float Drag() const { return drag_; }
  void SetDrag(float d);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);

  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool g);

  /// Kinematic bodies are moved by code only (MovePosition, transform) and push dynamic ones.
  bool IsKinematic() const { return kinematic_; }
  void SetKinematic(bool k);

  RigidbodyInterpolation Interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation i) { interpolation_ = i; }

  uint32_t Constraints() const { return constraints_; }
  void SetConstraints(uint32_t c);

  /// Largest angular speed, rad/s.
  float MaxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float w) { maxAngularVelocity_ = w; }

  /// World space, m/s (of the centre of mass).
  Vec3 Velocity() const;
  void SetVelocity(const Vec3& v);
  /// World space, rad/s.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  /// Velocity of the body at a world point, m/s.
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;
  /// Velocity at a point given in the object's local space.
  Vec3 GetRelativePointVelocity(const Vec3& localPoint) const;

  /// Pose of the body's object (the same the transform shows after a step).
  Vec3 Position() const;
  Quat Rotation() const;
  /// Teleports the body (and its object) at once.
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  /// Kinematic bodies travel to the pose during the next step, pushing what is in the way;
  /// dynamic bodies are placed there at the next step.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  /// Force in the object's local axes.
  void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  /// Force at a world point (also turns the body).
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  /// Fell far below the level's lowest ground and was taken out of the simulation (it neither
  /// moves nor collides; it also counts as sleeping). Setting its pose puts it back.
  bool IsOutOfLevel() const;
  void Sleep();
  void WakeUp();

  /// Continuous collision detection keeps fast bodies from passing through thin walls.
  bool ContinuousCollision() const { return ccd_; }
  void SetContinuousCollision(bool on);
  /// This body and `other` pass through each other for `seconds`, then collide again (a part
  /// torn off a car, still inside its crushed front, falls away instead of being shot out).
  void IgnoreCollisionsWith(RigidBody& other, float seconds);

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;

  // Used by the physics world.
  BodySlot* Slot() const { return slot_; }
  void SetSlot(BodySlot* s) { slot_ = s; }
  bool HasCustomCenterOfMass() const { return customCom_; }
  const Vec3& CustomCenterOfMass() const { return com_; }

 private:
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  float maxAngularVelocity_ = 50.0f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  bool ccd_ = true;
  bool customCom_ = false;
  Vec3 com_;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  uint32_t constraints_ = kFreezeNone;
  BodySlot* slot_ = nullptr;
};

}  // namespace wf
