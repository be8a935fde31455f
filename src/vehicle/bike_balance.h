// The rider's balance on a two-wheeler. A bike on two ray-cast wheels is an inverted pendulum:
// nothing keeps it up but the rider. This component sits beside the CarController on the bike's
// root and, each physics step after the car's own step:
//   - leans the bike to the angle that balances the turn it is making (atan(v·yaw rate / g),
//     upright at rest and in the air), through a PD torque about the bike's forward axis whose
//     strength is capped, so a hard crash or a big hit still throws the bike down;
//   - sets the front wheel's steering from the rider's input within a lock that shrinks with
//     speed so that full input asks for no more cornering than the tyres give (a bike at speed
//     turns by leaning, not by lock);
//   - gives up once the bike has fallen (leaned past FallAngle for FallTime) or the rider has
//     been thrown off, until the vehicle is reset.
//
// Lean angles are degrees, positive to the right (the right side down), like steering angles.
#pragma once

#include <cstdint>

#include "platform/math/quat.h"
#include "platform/scene/component.h"

namespace wf {

class CarController;
class DetachableObject;

class BikeBalance : public Component {
 public:
  // Authored.
  /// Restoring torque per radian of lean error, N·m/rad.
  float RollStiffness = 4000.0f;
  /// Damping torque per rad/s of roll rate, N·m·s/rad.
  float RollDamping = 700.0f;
  /// Largest balancing torque, N·m: what the rider can hold against; a harder push wins.
  float MaxRollTorque = 2500.0f;
  /// Largest lean the rider goes to, degrees.
  float MaxLeanAngle = 45.0f;
  /// How fast the target lean may change, degrees per second.
  float LeanRate = 90.0f;
  /// Lean beyond which the bike counts as down, degrees, once it has spent FallTime seconds
  /// beyond it (time back under it counts down again).
  float FallAngle = 70.0f;
  float FallTime = 0.3f;
  /// Front wheel lock at walking pace, degrees.
  float MaxSteerAngle = 30.0f;
  /// Cornering that full input asks for at speed, m/s²: the lock is held to what gives it
  /// on the bike's wheelbase (the tyres' slip makes the real turn somewhat wider).
  float MaxLateralAcceleration = 12.0f;
  /// The grip the surfaces under the wheels give, as a share of the tyres' best (the least
  /// friction stiffness of the grounded wheels; 1 with none grounded). The steering limit
  /// scales with it, so the rider does not lean a bike on grass as far as on asphalt.
  float SurfaceGrip() const;
  /// How fast the front wheel turns, degrees per second.
  float SteerRate = 150.0f;
  /// The handlebar and fork model, turned about its local up axis with the front wheel.
  Ref<Object> Fork;
  /// The rider; once it comes loose the bike stops balancing.
  Ref<DetachableObject> Rider;

  // State.
  /// Current lean, degrees (right positive).
  float Lean() const { return lean_; }
  /// The lean being steered towards, degrees.
  float TargetLean() const { return targetLean_; }
  /// Distance between the steered wheel and the others along the bike, metres (at creation).
  float Wheelbase() const { return wheelbase_; }
  /// The front wheel's steering angle set last step, degrees.
  float SteerAngle() const { return steer_; }
  /// The bike is down or the rider thrown: no balancing until the vehicle is reset.
  bool HasFallen() const { return fallen_; }

  /// A steering input (-1..1) that takes the place of the control source's Horizontal in the
  /// physics steps up to the end of the next frame: how a helper that does not own the
  /// bike's controls (the random test driver) steers it, since the bike steers its wheel
  /// itself and would overwrite a steering angle written on the car.
  void SetSteerInput(float input);

  // The rules as pure functions.
  /// The lean that balances a turn at `speed` (m/s) with `yawRate` (rad/s about up, positive
  /// turning right) under gravity `g` (m/s²), degrees, positive to the right.
  static float BalancingLean(float speed, float yawRate, float g);
  /// Front wheel lock (degrees) at `speed` (m/s) for a bike of `wheelbase` (m): MaxSteerAngle
  /// at walking pace, down to the angle whose turn gives `lateralAcceleration` at speed.
  static float SteerLimit(float speed, float wheelbase, float maxSteerAngle, float lateralAcceleration);
  /// Lean of a body with `rotation` about its forward axis from the world vertical, degrees in
  /// -180..180, positive with the right side down.
  static float LeanOf(const Quat& rotation);

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void OnResetVehicle();
  bool RiderThrown() const;

  Ref<CarController> car_;
  float wheelbase_ = 0.0f;
  Quat forkRest_;
  float lean_ = 0.0f;
  float targetLean_ = 0.0f;
  float steer_ = 0.0f;
  float downTimer_ = 0.0f;
  bool fallen_ = false;
  bool riderWasLoose_ = false;
  float steerInput_ = 0.0f;
  int64_t steerInputFrame_ = -1;  ///< frame of the last SetSteerInput, -1 for none
};

}  // namespace wf
