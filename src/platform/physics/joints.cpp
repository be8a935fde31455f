/*
 * Holds joint settings and tells the physics world when they change. Enabling adds the joint to
 * the world; disabling or destroying it removes it if it has a slot. Most setters go through
 * Changed(), which marks the slot for the world to act on, while the linear limit and its spring
 * just raise a flag that the world collects with TakeLimitChanged().
 */
#include "platform/physics/joints.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"

namespace wf {

Joint::~Joint() {
  if (slot_) slot_->world->RemoveJoint(*this);
}

void Joint::OnEnable() {
  // A broken joint stays out of the world even when enabled again, as nothing here clears the
  // flag.
  if (!broken_) WorldOf(*this).AddJoint(*this);
}

void Joint::OnDisable() {
  if (slot_) slot_->world->RemoveJoint(*this);
}

void Joint::Changed() {
  // Without a slot there is nothing to mark; the new value simply waits in its member.
  if (slot_) {
    slot_->dirty = true;
    slot_->framesValid = false;
  }
}

void Joint::SetConnectedBody(RigidBody* body) {
  connectedBody_ = body;
  Changed();
}
void Joint::SetAnchor(const Vec3& a) {
  anchor_ = a;
  Changed();
}
void Joint::SetConnectedAnchor(const Vec3& a) {
  connectedAnchor_ = a;
  Changed();
}
void Joint::SetAutoConfigureConnectedAnchor(bool on) {
  autoConfigure_ = on;
  Changed();
}
void Joint::SetAxis(const Vec3& a) {
  axis_ = a;
  Changed();
}
void Joint::SetEnableCollision(bool on) {
  enableCollision_ = on;
  Changed();
}

void Joint::VisitFields(FieldVisitor& f) {
  f("connectedBody", connectedBody_);
  f("anchor", anchor_);
  f("connectedAnchor", connectedAnchor_);
  f("autoConfigureConnectedAnchor", autoConfigure_);
  f("axis", axis_);
  f("breakForce", breakForce_);
  f("breakTorque", breakTorque_);
  f("enableCollision", enableCollision_);
}

float HingeJoint::Angle() const {
  JointSlot* s = Slot();
  if (!s || !s->constraint) return 0.0f;
  // The cast is unchecked, so a hinge's constraint must be built as this Bullet type.
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(s->constraint.get());
  // getAngle() returns a value cached by this call, so without it the angle could be from earlier
  // poses.
  c->calculateTransforms();
  return c->getAngle(0) * kRad2Deg;
}

void HingeJoint::VisitFields(FieldVisitor& f) {
  Joint::VisitFields(f);
  f("useLimits", useLimits_);
  f("limits", limits_);
  f("useSpring", useSpring_);
  f("spring", spring_);
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& l) {
  linearLimit_ = l;
  // Skips Changed(), so the slot is not marked dirty. Several changes before the world looks
  // collapse into one flag.
  limitChanged_ = true;
}

void ConfigurableJoint::SetLinearLimitSpring(const SoftJointLimitSpring& s) {
  linearLimitSpring_ = s;
  limitChanged_ = true;
}

void ConfigurableJoint::VisitFields(FieldVisitor& f) {
  Joint::VisitFields(f);
  f("secondaryAxis", secondaryAxis_);
  // Slots 0..2 are linear and 3..5 angular; this order must match Motion(axis) and the named
  // accessors.
  f("xMotion", motion_[0]);
  f("yMotion", motion_[1]);
  f("zMotion", motion_[2]);
  f("angularXMotion", motion_[3]);
  f("angularYMotion", motion_[4]);
  f("angularZMotion", motion_[5]);
  f("linearLimit", linearLimit_);
  f("linearLimitSpring", linearLimitSpring_);
  f("lowAngularXLimit", lowAngularX_);
  f("highAngularXLimit", highAngularX_);
  f("angularYLimit", angularY_);
  f("angularZLimit", angularZ_);
}

}  // namespace wf
