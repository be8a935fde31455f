// Joints between the body on the joint's object and a connected body (or the world when none).
// Anchors are in the joint object's local space; the connected anchor is in the connected
// body's object's local space (world space without a connected body). The joint is built when
// it is first stepped after a change, so set everything, then let the world step.
// A joint whose force or torque (measured each step from the solver) exceeds its break force
// or break torque is removed from the world, OnJointBreak(breakForce) is delivered to the
// components of its object after the step, and the joint component is destroyed.
#pragma once

#include <limits>

#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/component.h"

namespace wf {

class RigidBody;
struct JointSlot;

class Joint : public Component {
 public:
  ~Joint() override;

  RigidBody* ConnectedBody() const { return connectedBody_.Get(); }
  void SetConnectedBody(RigidBody* body);
  /// Local space of the joint's object, metres.
  const Vec3& Anchor() const { return anchor_; }
  void SetAnchor(const Vec3& a);
  /// Local space of the connected body's object (world space without one).
  const Vec3& ConnectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const Vec3& a);
  /// When set, the connected anchor is computed so that it lies under the anchor at creation.
  bool AutoConfigureConnectedAnchor() const { return autoConfigure_; }
  void SetAutoConfigureConnectedAnchor(bool on);
  /// Primary axis in the joint object's local space.
  const Vec3& Axis() const { return axis_; }
  void SetAxis(const Vec3& a);
  /// N; infinity = unbreakable.
  float BreakForce() const { return breakForce_; }
  void SetBreakForce(float f) { breakForce_ = f; }
  /// N·m about the anchor; infinity = unbreakable.
  float BreakTorque() const { return breakTorque_; }
  void SetBreakTorque(float t) { breakTorque_ = t; }
  /// Whether the two jointed bodies collide with each other.
  bool EnableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool on);
  /// Force and torque the joint applied to its body in the last step, world space.
  Vec3 CurrentForce() const { return currentForce_; }
  Vec3 CurrentTorque() const { return currentTorque_; }
  bool IsBroken() const { return broken_; }

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;

  // Used by the physics world.
  JointSlot* Slot() const { return slot_; }
  void SetSlot(JointSlot* s) { slot_ = s; }
  void SetMeasured(const Vec3& force, const Vec3& torque) {
    currentForce_ = force;
    currentTorque_ = torque;
  }
  void MarkBroken() { broken_ = true; }
  /// Settings changed: the constraint is rebuilt (or updated) before the next step.
  void Changed();

 protected:
  Joint() = default;

 private:
  Ref<RigidBody> connectedBody_;
  Vec3 anchor_;
  Vec3 connectedAnchor_;
  Vec3 axis_{1, 0, 0};
  bool autoConfigure_ = true;
  bool enableCollision_ = false;
  bool broken_ = false;
  float breakForce_ = std::numeric_limits<float>::infinity();
  float breakTorque_ = std::numeric_limits<float>::infinity();
  Vec3 currentForce_, currentTorque_;
  JointSlot* slot_ = nullptr;
};

/// Rotation about one axis, optionally limited and sprung.
class HingeJoint : public Joint {
 public:
  bool UseLimits() const { return useLimits_; }
  void SetUseLimits(bool on) {
    useLimits_ = on;
    Changed();
  }
  const JointLimits& Limits() const { return limits_; }
  void SetLimits(const JointLimits& l) {
    limits_ = l;
    Changed();
  }
  bool UseSpring() const { return useSpring_; }
  void SetUseSpring(bool on) {
    useSpring_ = on;
    Changed();
  }
  /// Spring N·m/rad, damper N·m·s/rad, target angle degrees.
  const JointSpring& Spring() const { return spring_; }
  void SetSpring(const JointSpring& s) {
    spring_ = s;
    Changed();
  }
  /// Current angle about the axis, degrees, 0 at creation.
  float Angle() const;

  void VisitFields(FieldVisitor& f) override;

 private:
  bool useLimits_ = false;
  bool useSpring_ = false;
  JointLimits limits_;
  JointSpring spring_;
};

/// Six axes, each locked, limited or free. The joint's x axis is Axis, its y axis
/// SecondaryAxis (made orthogonal; any perpendicular when parallel), z = x × y. Each limited
/// linear axis keeps the anchors within ±LinearLimit along it (a box, not a sphere, when
/// several are limited); the limit may be softened by LinearLimitSpring and changed every
/// step. Angular x runs LowAngularXLimit..HighAngularXLimit, y and z ±their limits (y at most
/// 90 degrees).
class ConfigurableJoint : public Joint {
 public:
  const Vec3& SecondaryAxis() const { return secondaryAxis_; }
  void SetSecondaryAxis(const Vec3& a) {
    secondaryAxis_ = a;
    Changed();
  }

  ConfigurableJointMotion XMotion() const { return motion_[0]; }
  ConfigurableJointMotion YMotion() const { return motion_[1]; }
  ConfigurableJointMotion ZMotion() const { return motion_[2]; }
  ConfigurableJointMotion AngularXMotion() const { return motion_[3]; }
  ConfigurableJointMotion AngularYMotion() const { return motion_[4]; }
  ConfigurableJointMotion AngularZMotion() const { return motion_[5]; }
  void SetXMotion(ConfigurableJointMotion m) {
    motion_[0] = m;
    Changed();
  }
  void SetYMotion(ConfigurableJointMotion m) {
    motion_[1] = m;
    Changed();
  }
  void SetZMotion(ConfigurableJointMotion m) {
    motion_[2] = m;
    Changed();
  }
  void SetAngularXMotion(ConfigurableJointMotion m) {
    motion_[3] = m;
    Changed();
  }
  void SetAngularYMotion(ConfigurableJointMotion m) {
    motion_[4] = m;
    Changed();
  }
  void SetAngularZMotion(ConfigurableJointMotion m) {
    motion_[5] = m;
    Changed();
  }
  /// Axis 0..5 = x, y, z, angular x, y, z.
  ConfigurableJointMotion Motion(int axis) const { return motion_[axis]; }

  /// Distance limit of the limited linear axes, metres. Cheap to change every step.
  const SoftJointLimit& LinearLimit() const { return linearLimit_; }
  void SetLinearLimit(const SoftJointLimit& l);
  const SoftJointLimitSpring& LinearLimitSpring() const { return linearLimitSpring_; }
  void SetLinearLimitSpring(const SoftJointLimitSpring& s);
  /// Degrees.
  const SoftJointLimit& LowAngularXLimit() const { return lowAngularX_; }
  const SoftJointLimit& HighAngularXLimit() const { return highAngularX_; }
  const SoftJointLimit& AngularYLimit() const { return angularY_; }
  const SoftJointLimit& AngularZLimit() const { return angularZ_; }
  void SetLowAngularXLimit(const SoftJointLimit& l) {
    lowAngularX_ = l;
    Changed();
  }
  void SetHighAngularXLimit(const SoftJointLimit& l) {
    highAngularX_ = l;
    Changed();
  }
  void SetAngularYLimit(const SoftJointLimit& l) {
    angularY_ = l;
    Changed();
  }
  void SetAngularZLimit(const SoftJointLimit& l) {
    angularZ_ = l;
    Changed();
  }

  void VisitFields(FieldVisitor& f) override;

  // Used by the world: the linear limit changed without a rebuild.
  bool TakeLimitChanged() {
    const bool c = limitChanged_;
    limitChanged_ = false;
    return c;
  }

 private:
  Vec3 secondaryAxis_{0, 1, 0};
  ConfigurableJointMotion motion_[6] = {ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free};
  SoftJointLimit linearLimit_;
  SoftJointLimitSpring linearLimitSpring_;
  SoftJointLimit lowAngularX_, highAngularX_, angularY_, angularZ_;
  bool limitChanged_ = false;
};

}  // namespace wf
