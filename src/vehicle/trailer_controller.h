// A towed vehicle: wheels, a rigid body, a coupling point and a support leg. Coupling builds
// a six-axis joint whose linear limit starts at the current gap between the two coupling
// points and is pulled in over the next physics steps, so coupling never jerks the bodies
// together. While coupled the leg rises and the wheels brake with the car's brake pedal; the
// trailer's lamps follow the car's (through the car's lighting).
#pragma once

#include <functional>

#include "platform/math/vec.h"
#include "vehicle/coupling_joint_config.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

class CarController;
class ConfigurableJoint;

/// How the trailer reaches the lamps of the car and of itself (the trailer's own lighting is
/// the one on its root object). The lamp module installs these per engine
/// (engine.Statics<TrailerLightingHooks>()); without them coupling works and the lamps stay as
/// they are.
struct TrailerLightingHooks {
  /// The car's lighting now passes its lamp commands on to this trailer's (trailer given),
  /// or stops doing so (nullptr).
  std::function<void(CarController& car, class TrailerController* trailer)> setAdditionalLighting;
  /// Switches off every lamp of the trailer.
  std::function<void(class TrailerController& trailer)> switchOffAllLights;
};

class TrailerController : public VehicleController {
 public:
  // Authored.
  /// The trailer's coupling point.
  Ref<Object> TrailerConnectorPosition;
  /// The support leg model (optional; an error is logged without it).
  Ref<Object> TrailerSupportObject;
  /// Local position of the leg while coupled (raised) and uncoupled (lowered), metres.
  Vec3 ConnectedSupportPosition;
  Vec3 DisconnectedSupportPosition;
  /// Rate (1/s) at which the coupling slack is pulled in.
  float ConnectSpeed = 2.0f;
  CouplingJointConfig JointConfig;

  /// Speed of the support leg, m/s.
  static constexpr float kSupportSpeed = 1.0f;
  /// Below this linear limit (m) the slack snaps to 0.
  static constexpr float kSlackSnap = 0.01f;
  /// Tiny torque that keeps the wheels' drive path awake while towed, N·m.
  static constexpr float kTowTorque = 0.0000001f;
  /// Stiffness (N/m) of the joint's linear limit while the slack is taken in.
  static constexpr float kLimitSpring = 10000000.0f;

  /// The towing car, or nullptr.
  CarController* ConnectedToCar() const { return connectedToCar_.Get(); }
  /// The coupling joint, or nullptr (none, broken or destroyed).
  ConfigurableJoint* CouplingJoint() const { return couplingJoint_.Get(); }
  /// Where the support leg is moving to, local metres.
  const Vec3& SupportTargetPos() const { return supportTargetPos_; }

  /// Couples to the car, or uncouples when car is nullptr. The joint itself is removed by the
  /// next physics step.
  void ConnectVehicle(CarController* car);
  /// Builds the coupling joint to the connected car.
  void CreateJoint();

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void FixedUpdate() override;

 private:
  Ref<CarController> connectedToCar_;
  Ref<ConfigurableJoint> couplingJoint_;
  Vec3 supportTargetPos_;
};

}  // namespace wf
