// A physics wheel: a ray-cast suspension with a tyre model, on a child object of a rigid body.
//
// The wheel hangs from its object's position (plus Center) along the body's down axis: its
// centre travels from there (fully compressed) to SuspensionDistance below (fully extended).
// Each physics step the world casts from that point, computes the spring and damper force and
// the tyre forces, integrating the wheel's spin in sub-steps, and applies the forces to the
// body at the contact. The wheel's own object is not moved; GetWorldPose gives the pose of
// the tyre for visual models.
//
// Tyre model: the friction curves give the force available at a slip; the force applied never
// exceeds what stops the slip within the sub-step, and at low speed up to the curve's extremum
// grip is available to hold the contact still (static friction), so a loaded wheel at rest does
// not creep or jitter and a braked car holds on a slope its grip can carry.
#pragma once

#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/component.h"

namespace wf {

class RigidBody;
struct WheelSlot;

class PhysicsWheel : public Component {
 public:
  PhysicsWheel();
  ~PhysicsWheel() override;

  // Authored settings.
  /// Metres.
  float radius = 0.35f;
  /// kg; sets the spin inertia (0.5 × mass × radius²).
  float mass = 20.0f;
  /// Spin damping, N·m·s/rad.
  float wheelDampingRate = 0.25f;
  /// Wheels of one body with the same group number (0 or more) turn as one, the way road
  /// wheels under one track do: the spin they gain over each sub-step is shared out so they
  /// keep one speed. -1: the wheel turns by itself.
  int linkGroup = -1;
  /// Travel of the wheel centre, metres.
  float suspensionDistance = 0.3f;
  /// Point where the tyre forces act, metres above the contact point along the suspension
  /// axis (0 = at the contact; larger values reduce body roll).
  float forceAppPointDistance = 0.0f;
  /// Offset of the suspension's top in the object's local space.
  Vec3 center;
  /// Spring N/m, damper N·s/m, target position 0 (extended) .. 1 (compressed).
  JointSpring suspensionSpring{35000.0f, 4500.0f, 0.5f};
  WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
  /// Layers the wheel stands on.
  LayerSet groundLayers = LayerSet::All();

  // Control, held until changed.
  /// N·m, positive drives forwards.
  float MotorTorque() const { return motorTorque_; }
  void SetMotorTorque(float t);
  /// N·m, at least 0.
  float BrakeTorque() const { return brakeTorque_; }
  void SetBrakeTorque(float t);
  /// Degrees about the body's up axis, positive to the right.
  float SteerAngle() const { return steerAngle_; }
  void SetSteerAngle(float deg);

  // State after the last step.
  /// Revolutions per minute, positive rolling forwards.
  float Rpm() const;
  /// rad/s, positive rolling forwards.
  float AngularVelocity() const { return omega_; }
  void SetAngularVelocity(float w) { omega_ = w; }
  bool IsGrounded() const { return grounded_; }
  /// The ground contact; false (hit untouched) when the wheel is in the air.
  bool GetGroundHit(WheelHit& hit) const;
  /// World pose of the tyre: centre on the suspension, turned by steering and spin.
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  /// Share of the body's weight this wheel carries at rest, kg (from the spring layout).
  float SprungMass() const { return sprungMass_; }
  /// Suspension compression 0 (extended) .. 1 (compressed).
  float Compression() const { return compression_; }

  /// Sub-steps of the tyre model: stepsBelow while the body is slower than speedThreshold
  /// (m/s), stepsAbove from it on. Applies to every wheel of the body.
  void ConfigureSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);
  float SubstepThreshold() const { return substepThreshold_; }
  int SubstepsBelow() const { return substepsBelow_; }
  int SubstepsAbove() const { return substepsAbove_; }

  /// The body the wheel acts on (nearest enabled ancestor body), or nullptr.
  RigidBody* AttachedRigidbody() const;

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;

  // Used by the wheel solver.
  WheelSlot* Slot() const { return slot_; }
  void SetSlot(WheelSlot* s) { slot_ = s; }
  void SetState(bool grounded, const WheelHit& hit, float compression, float omega, float spin) {
    grounded_ = grounded;
    hit_ = hit;
    compression_ = compression;
    omega_ = omega;
    spinAngle_ = spin;
  }
  void SetSprungMass(float kg) { sprungMass_ = kg; }
  float SpinAngle() const { return spinAngle_; }
  /// Wheel centre in world space as of the last step.
  const Vec3& CentreWorld() const { return centreWorld_; }
  void SetCentreWorld(const Vec3& c) { centreWorld_ = c; }

 private:
  float motorTorque_ = 0, brakeTorque_ = 0, steerAngle_ = 0;
  float omega_ = 0, spinAngle_ = 0, compression_ = 0, sprungMass_ = 0;
  bool grounded_ = false;
  WheelHit hit_;
  Vec3 centreWorld_;
  float substepThreshold_ = 5.0f;
  int substepsBelow_ = 5, substepsAbove_ = 1;
  WheelSlot* slot_ = nullptr;
};

}  // namespace wf
