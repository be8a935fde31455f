#include "vehicle/thrown_rider.h"

#include <limits>

#include "damage/detachable_object.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void ThrownRider::VisitFields(FieldVisitor& f) {
  f("Rider", Rider);
  f("ThrowSpeedChange", ThrowSpeedChange);
  f("RiderLift", RiderLift);
  f("TumbleRate", TumbleRate);
  f("BikeTip", BikeTip);
}

void ThrownRider::Start() {
  rb_ = GetComponent<RigidBody>();
  if (!rb_ || !Rider) SetEnabled(false);
}

void ThrownRider::FixedUpdate() {
  RigidBody* rb = rb_.Get();
  DetachableObject* rider = Rider.Get();
  if (!rb || !rider || thrown_) return;
  // Runs before each physics step: the velocity now is the one the last step left, and the
  // one kept from the step before is what the bike had before a hit in that step.
  const Vec3 velocity = rb->Velocity();
  if (known_ && !rider->IsLoose() && (velocity - lastVelocity_).Magnitude() > ThrowSpeedChange)
    rider->SetDamageForce(std::numeric_limits<float>::max());
  if (rider->IsLoose()) {
    thrown_ = true;
    const Vec3 before = known_ ? lastVelocity_ : velocity;
    // Thrown, he lets go of the bike at once: the hinge that lets a rider knocked loose hang
    // on would take his speed.
    if (HingeJoint* hinge = rider->Hinge()) hinge->SetEnabled(false);
    // The bike tips towards the side it already leans to, the rider twisting off the other
    // way as he pushes off it.
    const float side = transform().Right().y > 0.0f ? 1.0f : -1.0f;
    if (RigidBody* body = rider->RB()) {
      body->SetVelocity(before + Vec3(0, RiderLift, 0));
      body->SetAngularVelocity(transform().Right() * TumbleRate -
                               transform().Forward() * (side * TumbleRate * 0.5f));
    }
    rb->AddTorque(transform().Forward() * (side * BikeTip), ForceMode::VelocityChange);
    return;
  }
  lastVelocity_ = velocity;
  known_ = true;
}

}  // namespace wf
