// Joints: a Bullet constraint per joint, its limits and springs, and the break checks from
// its feedback after each step.
#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"

namespace wf {

using namespace physics_detail;

// Turns each joint slot into one six-axis spring constraint between its body and a second body or
// the fixed world, then watches the load it carries. BuildJoint discards the old constraint, makes
// sure the bodies exist, places a frame at the anchor on each side, sets the limits axis by axis
// and adds the result to the world. The solver writes forces into the slot's feedback, so
// CheckJoints has meaningful values only after a step. A broken joint loses its constraint at
// once, while its report waits in pendingBreaks_ for Deliver.
void PhysicsWorld::DestroyJointConstraint(JointSlot& j) {
  if (j.constraint) {
    // The world keeps a bare pointer to the constraint, so it must be removed there before the
    // slot frees it.
    if (j.inWorld) world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  j.inWorld = false;
}

namespace {

/// World basis whose x is `x` and whose y is as close as possible to `y`.
btMatrix3x3 BasisXY(Vec3 x, Vec3 y) {
  x = x.Normalized();
  if (x.SqrMagnitude() == 0) x = Vec3::Right();
  y = Vec3::ProjectOnPlane(y, x).Normalized();
  // The hint was parallel to x or zero. With x = (0, 1, 0), Up projects to nothing, and since
  // |x.y| is not below 0.9, Forward is used instead.
  if (y.SqrMagnitude() == 0) {
    y = Vec3::ProjectOnPlane(std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), x).Normalized();
  }
  const Vec3 z = Vec3::Cross(x, y);
  // The constructor takes rows, so x, y and z end up as the columns.
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

void SetAxisMotion(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float lo,
                   float hi) {
  switch (m) {
    case ConfigurableJointMotion::Locked:
      c.setLimit(axis, 0, 0);
      break;
    case ConfigurableJointMotion::Limited:
      c.setLimit(axis, lo, hi);
      break;
    case ConfigurableJointMotion::Free:
      // A lower limit above the upper one is how the library marks an axis as free; equal limits
      // lock it.
      c.setLimit(axis, 1, -1);
      break;
  }
}

}  // namespace

void physics_detail::ApplyLinearLimit(btGeneric6DofSpring2Constraint& c, const ConfigurableJoint& j,
                                      float dt) {
  const float L = std::fmax(j.LinearLimit().limit, 0.0f);
  const SoftJointLimitSpring& sp = j.LinearLimitSpring();
  for (int a = 0; a < 3; ++a) {
    SetAxisMotion(c, a, j.Motion(a), -L, L);
    if (j.Motion(a) == ConfigurableJointMotion::Limited) {
      c.setBounce(a, j.LinearLimit().bounciness);
      if (sp.spring > 0) {
        // A soft stop: the limit acts as a spring and damper (error reduction and constraint
        // force mixing derived from them).
        const float hk = dt * sp.spring;
        // With dt = 0.02, spring = 1000 and damper = 10, hk is 20 and denom 30, giving an ERP of
        // 0.667 and a CFM of 0.033. Both depend on dt, so they suit only that step length.
        const float denom = hk + sp.damper;
        c.setParam(BT_CONSTRAINT_STOP_ERP, denom > 0 ? hk / denom : 0.2f, a);
        c.setParam(BT_CONSTRAINT_STOP_CFM, denom > 0 ? 1.0f / denom : 0.0f, a);
      }
    }
  }
}

void PhysicsWorld::BuildJoint(JointSlot& j) {
  DestroyJointConstraint(j);
  j.dirty = false;
  Joint& joint = *j.joint;
  RigidBody* own = joint.object().GetComponent<RigidBody>();
  // Without a running body there is nothing to constrain. The dirty flag is already cleared, so
  // this method leaves no request for another try.
  if (!Running(own) || !own->Slot()) {
    j.bodyA = nullptr;
    return;
  }
  j.bodyA = own->Slot();
  EnsureBody(*j.bodyA);
  RigidBody* other = joint.ConnectedBody();
  j.bodyB = Running(other) && other->Slot() ? other->Slot() : nullptr;
  if (j.bodyB) EnsureBody(*j.bodyB);
  // A joint connected to its own body is anchored to the world instead.
  if (j.bodyB == j.bodyA) j.bodyB = nullptr;

  btRigidBody& rbA = *j.bodyA->rb;
  btRigidBody& rbB = j.bodyB ? *j.bodyB->rb : btTypedConstraint::getFixedBody();
  // Bullet's body transform sits at the centre of mass; stepping back by com gives the object's
  // own origin.
  auto objectPose = [](const BodySlot& b) {
    return b.rb->getCenterOfMassTransform() * btTransform(btQuaternion::getIdentity(), -ToBt(b.com));
  };
  // Frames are captured once and reused, so a rebuild after the bodies have moved keeps the
  // original attachment. Switching between a body and the world changes the space of frame B and
  // forces a new capture.
  if (!j.framesValid || (j.bodyB == nullptr) != (j.objFrameBWorld)) {
    const Transform& t = joint.transform();
    const Vec3 anchorWorld = t.TransformPoint(joint.Anchor());
    const Quat rot = t.Rotation();
    Vec3 axisX = rot * joint.Axis();
    Vec3 axisY = rot * Vec3::Up();
    if (auto* cj = dynamic_cast<ConfigurableJoint*>(&joint)) axisY = rot * cj->SecondaryAxis();
    const btMatrix3x3 basis = BasisXY(axisX, axisY);
    Vec3 connectedWorld = anchorWorld;
    if (!joint.AutoConfigureConnectedAnchor())
      connectedWorld = j.bodyB ? j.bodyB->body->transform().TransformPoint(joint.ConnectedAnchor())
                               : joint.ConnectedAnchor();
    // Both frames share one basis, so the joint's angles are measured from the relative pose at
    // capture.
    const btTransform worldA(basis, ToBt(anchorWorld));
    const btTransform worldB(basis, ToBt(connectedWorld));
    j.objFrameA = objectPose(*j.bodyA).inverse() * worldA;
    j.objFrameB = j.bodyB ? objectPose(*j.bodyB).inverse() * worldB : worldB;
    j.objFrameBWorld = j.bodyB == nullptr;
    j.framesValid = true;
  }
  // The stored frames are relative to the object's origin, so a changed centre of mass does not
  // shift the anchor.
  const btTransform frameA = btTransform(btQuaternion::getIdentity(), -ToBt(j.bodyA->com)) * j.objFrameA;
  const btTransform frameB =
      j.bodyB ? btTransform(btQuaternion::getIdentity(), -ToBt(j.bodyB->com)) * j.objFrameB : j.objFrameB;
  j.frameA = frameA;

  auto c = std::make_unique<btGeneric6DofSpring2Constraint>(rbA, rbB, frameA, frameB, RO_XYZ);
  const float dt = lastDt_;
  if (auto* h = dynamic_cast<HingeJoint*>(&joint)) {
    // Axes 0 to 2 are linear and 3 to 5 angular; only rotation about the frame's x, the joint's
    // axis, is left open.
    for (int a = 0; a < 3; ++a) c->setLimit(a, 0, 0);
    c->setLimit(4, 0, 0);
    c->setLimit(5, 0, 0);
    if (h->UseLimits()) {
      c->setLimit(3, h->Limits().min * kDeg2Rad, h->Limits().max * kDeg2Rad);
      c->setBounce(3, h->Limits().bounciness);
    } else {
      c->setLimit(3, 1, -1);
    }
    if (h->UseSpring()) {
      c->enableSpring(3, true);
      c->setStiffness(3, h->Spring().spring);
      c->setDamping(3, h->Spring().damper);
      c->setEquilibriumPoint(3, h->Spring().targetPosition * kDeg2Rad);
    }
  } else if (auto* cj = dynamic_cast<ConfigurableJoint*>(&joint)) {
    ApplyLinearLimit(*c, *cj, dt);
    cj->TakeLimitChanged();
    SetAxisMotion(*c, 3, cj->AngularXMotion(), cj->LowAngularXLimit().limit * kDeg2Rad,
                  cj->HighAngularXLimit().limit * kDeg2Rad);
    SetAxisMotion(*c, 4, cj->AngularYMotion(), -cj->AngularYLimit().limit * kDeg2Rad,
                  cj->AngularYLimit().limit * kDeg2Rad);
    SetAxisMotion(*c, 5, cj->AngularZMotion(), -cj->AngularZLimit().limit * kDeg2Rad,
                  cj->AngularZLimit().limit * kDeg2Rad);
  }
  // The solver writes through this pointer, so the slot must stay in place while the constraint
  // lives.
  c->setJointFeedback(&j.feedback);
  c->enableFeedback(true);
  // The second argument disables collisions between the linked bodies, hence the negation.
  world_->addConstraint(c.get(), !joint.EnableCollision());
  j.constraint = std::move(c);
  j.inWorld = true;
  rbA.activate(true);
  if (j.bodyB) rbB.activate(true);
}

void PhysicsWorld::CheckJoints(float dt) {
  for (auto& jp : joints_) {
    JointSlot& j = *jp;
    if (!j.constraint || j.joint->IsBroken()) continue;
    const btVector3 f = j.feedback.m_appliedForceBodyA;
    const btTransform anchor = j.bodyA->rb->getCenterOfMassTransform() * j.frameA;
    // A force (0, 10, 0) at arm (2, 0, 0) adds (0, 0, 20) to the torque about the centre of mass,
    // which is subtracted below.
    const btVector3 arm = anchor.getOrigin() - j.bodyA->rb->getCenterOfMassPosition();
    // Torque about the anchor: the library reports it about the centre of mass.
    const btVector3 torque = j.feedback.m_appliedTorqueBodyA - arm.cross(f);
    j.joint->SetMeasured(FromBt(f), FromBt(torque));
    const float force = f.length();
    // The comparison is strict: a load exactly at the threshold holds, and an infinite threshold
    // never breaks.
    if (force > j.joint->BreakForce() || torque.length() > j.joint->BreakTorque()) {
      j.joint->MarkBroken();
      DestroyJointConstraint(j);
      // The report carries the break threshold, not the measured force. The joint itself is
      // destroyed in Deliver, after its hooks have run.
      pendingBreaks_.push_back({Ref<Joint>(j.joint), j.joint->BreakForce()});
    }
  }
}

}  // namespace wf
