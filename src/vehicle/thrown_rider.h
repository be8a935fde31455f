// The rider of a bike in a hard crash: the bike stops against what it hit, the rider goes on.
//
// The rider is a detachable part of the bike. When the bike's velocity changes by more than
// ThrowSpeedChange within one physics step (or the crash has torn the rider loose already),
// the rider comes loose, leaves with the speed the bike had before the hit, lifted and
// pitching forward over the bars, and tumbles as a body of its own; pushing off, he tips the
// bike, which then falls (its balance gives up once the rider is gone).
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class DetachableObject;
class RigidBody;

class ThrownRider : public Component {
 public:
  // Authored.
  Ref<DetachableObject> Rider;
  /// m/s: a change of the bike's velocity within one step that throws the rider (about 20 g).
  float ThrowSpeedChange = 4.0f;
  /// m/s upwards the rider leaves with, going over the bars.
  float RiderLift = 3.0f;
  /// rad/s the rider pitches forward with.
  float TumbleRate = 6.0f;
  /// rad/s of roll the rider's push gives the bike.
  float BikeTip = 1.5f;

  bool Thrown() const { return thrown_; }

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void FixedUpdate() override;

 private:
  Ref<RigidBody> rb_;
  Vec3 lastVelocity_;
  bool known_ = false;
  bool thrown_ = false;
};

}  // namespace wf
