/*
 * Exposes a simulated body to game code while the Bullet body itself lives in a slot owned by the
 * physics world. Enabling the component registers it and disabling or destroying it removes it; in
 * between `slot_` is set. Setters that alter how the Bullet body is built store the value and mark
 * the slot dirty, while velocity and force calls first bring the Bullet body up to date and then
 * act on it directly. Without a slot, poses fall back to the transform, velocities read as zero
 * and forces are dropped.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

namespace {

// Applies pending changes before handing out the body, so even a const getter can trigger a
// rebuild. Callers must test the result, which is null while the component is not registered.
btRigidBody* Live(BodySlot* s) {
  if (!s) return nullptr;
  s->world->EnsureBody(*s);
  return s->rb.get();
}

}  // namespace

// Does nothing after OnDisable or after the world's own destruction, since both clear `slot_`.
RigidBody::~RigidBody() {
  if (slot_) slot_->world->RemoveBody(*this);
}

void RigidBody::OnEnable() { WorldOf(*this).AddBody(*this); }

void RigidBody::OnDisable() {
  if (slot_) slot_->world->RemoveBody(*this);
}

void RigidBody::SetMass(float kg) {
  // Zero would make the body static in Bullet, so zero, negative and NaN values all end up as
  // 1e-7.
  mass_ = std::fmax(kg, 1e-7f);
  // The shortcut needs a Bullet body that matches the stored settings; otherwise the slot is
  // marked and the new mass waits for the rebuild.
  if (slot_ && slot_->rb && !kinematic_ && !slot_->dirty) {
    // Scale the inertia with the mass: the shape is unchanged.
    btRigidBody& rb = *slot_->rb;
    const btVector3 inv = rb.getInvInertiaDiagLocal();
    const float oldMass = rb.getInvMass() > 0 ? 1.0f / rb.getInvMass() : mass_;
    const float k = mass_ / oldMass;
    // Going from 2 kg to 6 kg gives k = 3, and an inverse inertia of 0.5 (inertia 2) becomes
    // inertia 3 / 0.5 = 6. A zero inverse means the axis cannot turn; it stays zero because Bullet
    // maps zero inertia back to a zero inverse.
    btVector3 inertia(inv.x() > 0 ? k / inv.x() : 0, inv.y() > 0 ? k / inv.y() : 0,
                      inv.z() > 0 ? k / inv.z() : 0);
    rb.setMassProps(mass_, inertia);
    // The world-space tensor is cached, so it has to be derived again from the new local one.
    rb.updateInertiaTensor();
    rb.activate(true);
  } else if (slot_) {
    slot_->world->BodyChanged(*this);
  }
}

Vec3 RigidBody::CenterOfMass() const {
  if (customCom_) return com_;
  if (slot_) {
    // The computed centre depends on the colliders, so pending shape changes must be applied
    // before reading it.
    slot_->world->EnsureBody(*slot_);
    return slot_->com;
  }
  return Vec3();
}

void RigidBody::SetCenterOfMass(const Vec3& local) {
  com_ = local;
  customCom_ = true;
  if (slot_) slot_->world->BodyChanged(*this);
}

void RigidBody::ResetCenterOfMass() {
  customCom_ = false;
  if (slot_) slot_->world->BodyChanged(*this);
}

Vec3 RigidBody::WorldCenterOfMass() const {
  if (btRigidBody* rb = Live(slot_)) return FromBt(rb->getCenterOfMassPosition());
  return transform().TransformPoint(com_);
}

void RigidBody::SetDrag(float d) { drag_ = std::fmax(d, 0.0f); }
void RigidBody::SetAngularDrag(float d) { angularDrag_ = std::fmax(d, 0.0f); }

void RigidBody::SetUseGravity(bool g) {
  useGravity_ = g;
  // A sleeping body is not integrated, so without waking it one at rest would ignore the change.
  if (slot_ && slot_->rb) slot_->rb->activate(true);
}

void RigidBody::SetKinematic(bool k) {
  if (kinematic_ == k) return;
  kinematic_ = k;
  if (slot_) slot_->world->BodyChanged(*this);
}

void RigidBody::SetConstraints(uint32_t c) {
  constraints_ = c;
  if (slot_) slot_->world->BodyChanged(*this);
}

void RigidBody::SetContinuousCollision(bool on) {
  ccd_ = on;
  if (slot_) slot_->world->BodyChanged(*this);
}

void RigidBody::IgnoreCollisionsWith(RigidBody& other, float seconds) {
  // Both bodies must be registered in the same world and differ; otherwise the request is silently
  // dropped.
  if (slot_ && other.slot_ && slot_->world == other.slot_->world && &other != this)
    slot_->world->IgnoreCollisionsFor(*this, other, seconds);
}

Vec3 RigidBody::Velocity() const {
  if (btRigidBody* rb = Live(slot_)) return FromBt(rb->getLinearVelocity());
  return Vec3();
}

void RigidBody::SetVelocity(const Vec3& v) {
  if (btRigidBody* rb = Live(slot_)) {
    rb->setLinearVelocity(ToBt(v));
    // Setting zero leaves a sleeping body asleep.
    if (v.SqrMagnitude() > 0) rb->activate(true);
  }
}

Vec3 RigidBody::AngularVelocity() const {
  if (btRigidBody* rb = Live(slot_)) return FromBt(rb->getAngularVelocity());
  return Vec3();
}

void RigidBody::SetAngularVelocity(const Vec3& w) {
  if (btRigidBody* rb = Live(slot_)) {
    rb->setAngularVelocity(ToBt(w));
    if (w.SqrMagnitude() > 0) rb->activate(true);
  }
}

Vec3 RigidBody::GetPointVelocity(const Vec3& p) const {
  if (btRigidBody* rb = Live(slot_))
    return FromBt(rb->getVelocityInLocalPoint(ToBt(p) - rb->getCenterOfMassPosition()));
  return Vec3();
}

Vec3 RigidBody::GetRelativePointVelocity(const Vec3& localPoint) const {
  return GetPointVelocity(transform().TransformPoint(localPoint));
}

Vec3 RigidBody::Position() const {
  // While the slot is dirty the transform is used instead, so reading the pose forces no rebuild.
  // Bullet tracks the centre of mass, hence the conversion to the object's origin.
  if (slot_ && slot_->rb && !slot_->dirty) {
    Vec3 p;
    Quat q;
    slot_->world->ObjectPoseOf(*slot_, p, q);
    return p;
  }
  return transform().Position();
}

Quat RigidBody::Rotation() const {
  if (slot_ && slot_->rb && !slot_->dirty) return FromBt(slot_->rb->getWorldTransform().getRotation());
  return transform().Rotation();
}

void RigidBody::SetPosition(const Vec3& p) {
  if (slot_)
    slot_->world->Teleport(*slot_, p, Rotation());
  else
    transform().SetPosition(p);
}

void RigidBody::SetRotation(const Quat& q) {
  if (slot_)
    slot_->world->Teleport(*slot_, Position(), q);
  else
    transform().SetRotation(q);
}

// Only queued for the next step: a second call before it replaces the first, and position and
// rotation are queued independently.
void RigidBody::MovePosition(const Vec3& p) {
  if (!slot_) return transform().SetPosition(p);
  slot_->hasMovePos = true;
  slot_->movePos = p;
}

void RigidBody::MoveRotation(const Quat& q) {
  if (!slot_) return transform().SetRotation(q);
  slot_->hasMoveRot = true;
  slot_->moveRot = q.Normalized();
}

// Force and Acceleration add up until the step integrates them; the other two change the velocity
// at once. Multiplying by mass cancels Bullet's division by it. For an unconstrained 4 kg body, an
// Impulse of 8 adds 2 m/s and a VelocityChange of 8 adds 8 m/s.
void RigidBody::AddForce(const Vec3& force, ForceMode mode) {
  btRigidBody* rb = Live(slot_);
  if (!rb || kinematic_) return;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      rb->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      rb->applyCentralForce(f * mass_);
      break;
    case ForceMode::Impulse:
      rb->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      rb->applyCentralImpulse(f * mass_);
      break;
  }
  rb->activate(true);
}

void RigidBody::AddRelativeForce(const Vec3& force, ForceMode mode) {
  AddForce(transform().Rotation() * force, mode);
}

void RigidBody::AddTorque(const Vec3& torque, ForceMode mode) {
  btRigidBody* rb = Live(slot_);
  if (!rb || kinematic_) return;
  btVector3 t = ToBt(torque);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // Angular acceleration into torque: multiply by the world inertia tensor.
    const btMatrix3x3& invI = rb->getInvInertiaTensorWorld();
    // With an inertia of 2 about y, an asked 3 rad/s² becomes a torque of 6.
    t = invI.inverse() * t;
  }
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    rb->applyTorque(t);
  else
    rb->applyTorqueImpulse(t);
  rb->activate(true);
}

void RigidBody::AddRelativeTorque(const Vec3& torque, ForceMode mode) {
  AddTorque(transform().Rotation() * torque, mode);
}

void RigidBody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  btRigidBody* rb = Live(slot_);
  if (!rb || kinematic_) return;
  // The lever arm starts at the centre of mass, not the object's origin. A force of (0, 0, 10)
  // applied 0.5 m along x gives a torque of (0, -5, 0).
  const btVector3 rel = ToBt(worldPoint) - rb->getCenterOfMassPosition();
  btVector3 f = ToBt(force);
  // Only mass is compensated, so the linear change is independent of it while the turning still
  // depends on the inertia.
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= mass_;
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    rb->applyForce(f, rel);
  else
    rb->applyImpulse(f, rel);
  rb->activate(true);
}

bool RigidBody::IsSleeping() const {
  if (btRigidBody* rb = Live(slot_)) return !rb->isActive();
  return false;
}

bool RigidBody::IsOutOfLevel() const { return slot_ && slot_->outOfLevel; }

void RigidBody::Sleep() {
  if (btRigidBody* rb = Live(slot_); rb && !kinematic_) {
    // Velocities are cleared first so that the body does not resume its old motion when woken.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
  }
}

void RigidBody::WakeUp() {
  if (btRigidBody* rb = Live(slot_)) rb->activate(true);
}

void RigidBody::VisitFields(FieldVisitor& f) {
  f("mass", mass_);
  f("drag", drag_);
  f("angularDrag", angularDrag_);
  f("useGravity", useGravity_);
  f("isKinematic", kinematic_);
  f("interpolation", interpolation_);
  // The visitor gets a signed copy, which is written back in case it changed the value.
  int c = static_cast<int>(constraints_);
  f("constraints", c);
  constraints_ = static_cast<uint32_t>(c);
  f("continuousCollision", ccd_);
  f("customCenterOfMass", customCom_);
  f("centerOfMass", com_);
  f("maxAngularVelocity", maxAngularVelocity_);
  // A visitor can write `mass_` without going through SetMass, so the lower bound is applied
  // again.
  if (mass_ < 1e-7f) mass_ = 1e-7f;
}

}  // namespace wf
