// One wheel of a vehicle. It sits on the object of the platform's physics wheel, below the
// vehicle's root, and is listed in the vehicle's Wheels. It hands drive torque, brake torque
// and steering to the physics wheel, measures its smoothed slip each physics step, picks the
// ground surface it stands on and sets its friction stiffness from it, keeps a tyre
// temperature that rises while it slips, places the visual model on the physics wheel's pose
// each frame (visible vehicles only), wobbles its visual parts as it takes damage and falls
// off as a loose body when it dies.
#pragma once

#include <vector>

#include "damage/moveable_do.h"
#include "platform/math/quat.h"
#include "platform/physics/physics_types.h"
#include "vehicle/ground_config.h"

namespace wf {

class PhysicsWheel;
class VehicleController;
class Collider;
class RigidBody;

class Wheel : public MoveableDO {
 public:
  // Authored.
  /// Share of the car's steering angle this wheel turns by; 0 = not steered, negative turns
  /// the other way.
  float SteerPercent = 0.0f;
  /// Receives engine torque.
  bool DriveWheel = false;
  /// Brake torque at full brake, and the hand-brake torque, N·m.
  float MaxBrakeTorque = 0.0f;
  /// Receives the hand brake.
  bool HandBrakeWheel = false;
  /// The visual wheel model.
  Ref<Object> WheelView;
  /// Optional visual part that turns with the steering but does not spin.
  Ref<Object> BrakeSupport;
  /// Wobble in degrees caused by damage equal to the initial health.
  float MaxVisualDamageAngle = 5.0f;
  /// A road wheel under a track rather than a tyre: the track scrubs when it slews, but
  /// throws no tyre smoke, draws no skid marks and does not squeal (the ground's rolling
  /// dust or dirt still flies).
  bool Track = false;

  /// Temperature units per second.
  static constexpr float TemperatureChangeSpeed = 0.1f;

  // Commands from the car and the trailer.
  /// Sets the motor torque (N·m) when this is a drive wheel or forceSetTroque is set.
  void SetMotorTorque(float motorTorque, bool forceSetTroque = false);
  /// Brake pedal 0..1: brake torque = MaxBrakeTorque × brakeTorque.
  void SetBrakeTorque(float brakeTorque);
  /// Brake torque = MaxBrakeTorque on a hand-brake wheel while handBrake is set, else 0
  /// (overwrites any brake torque set before, on every wheel).
  void SetHandBrake(bool handBrake);
  /// Steering angle = SteerPercent × steerAngle (degrees) on a steered wheel.
  void SetSteerAngle(float steerAngle);

  // State.
  /// Rotation speed, revolutions per minute, signed (positive rolling forwards).
  float RPM() const;
  /// Metres.
  float Radius() const;
  /// False when dead, else whether the physics wheel touches the ground.
  bool IsGrounded() const;
  bool IsSteeringWheel() const;
  bool HasForwardSlip() const;
  bool HasSideSlip() const;
  float CurrentMaxSlip() const;
  /// Copy of the last ground contact (empty when in the air or dead).
  WheelHit GetHit() const { return hit_; }
  /// World point of the last ground contact.
  const Vec3& HitPoint() const { return hitPoint_; }
  /// Smoothed size of the longitudinal and lateral slips.
  float CurrentForwardSlip() const { return currentForwardSlip_; }
  float CurrentSidewaysSlip() const { return currentSidewaysSlip_; }
  /// Slip on a 0..1 scale.
  float SlipNormalized() const { return slipNormalized_; }
  /// Tyre temperature, 0..1.
  float WheelTemperature() const { return wheelTemperature_; }
  /// The scene's default surface record.
  const GroundConfig* DefaultGroundConfig() const;
  /// Surface under the wheel, or nullptr (also once the component holding it is gone).
  const GroundConfig* CurrentGroundConfig() const;
  /// Stores the record; a different one writes its stiffness into both friction curves.
  /// `owner` is the component holding the record (its liveness guards the pointer).
  void SetCurrentGroundConfig(const GroundConfig* config, Component* owner);
  /// When set, the wheel draws no skid trail.
  bool StopEmitFX() const { return stopEmitFX_; }
  void SetStopEmitFX(bool stop) { stopEmitFX_ = stop; }

  /// The direct children of WheelView, gathered at creation.
  const std::vector<Ref<Object>>& ViewChilds() const { return viewChilds_; }
  wf::PhysicsWheel* PhysicsWheel() const { return physicsWheel_.Get(); }
  /// Last world pose of the physics wheel (updated while the vehicle is visible).
  const Vec3& Position() const { return position_; }
  const Quat& Rotation() const { return rotation_; }
  VehicleController* Vehicle() const { return vehicle_.Get(); }

  void SetDamage(float damage) override;
  void DoDeath() override;
  /// Rewinding time: a wheel knocked off goes back on the vehicle as it was (its own body and
  /// the collider it fell with go, its physics wheel is back).
  void Revive() override;
  void VisitFields(FieldVisitor& f) override;
  /// Set-up at creation.
  void Awake() override;
  /// Physics step: slip, surface, temperature.
  void FixedUpdate() override;
  /// Frame update: the visual model.
  void Update() override;

 private:
  void OnResetVehicle();
  void ClearSlip();

  Ref<wf::PhysicsWheel> physicsWheel_;
  Ref<VehicleController> vehicle_;
  std::vector<Ref<Object>> viewChilds_;
  WheelHit hit_;
  Vec3 hitPoint_;
  Vec3 position_;
  Quat rotation_;
  float currentForwardSlip_ = 0.0f;
  float currentSidewaysSlip_ = 0.0f;
  float slipNormalized_ = 0.0f;
  float wheelTemperature_ = 0.0f;
  bool stopEmitFX_ = false;
  const GroundConfig* currentGroundConfig_ = nullptr;
  Ref<Component> groundConfigOwner_;

  // What knocking the wheel off changed, to put it back (Revive).
  struct KnockedOff {
    Ref<Object> parent;
    Vec3 localPosition;
    Quat localRotation;
    Ref<RigidBody> body;
    Ref<Collider> collider;
    bool colliderAdded = false;
    bool colliderWasOn = false;
  };
  KnockedOff knockedOff_;
};

}  // namespace wf
