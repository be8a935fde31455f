// The driven vehicle. It turns its control source's pedals and steering into engine speed,
// wheel torque, gear changes, brake torque and steering angles, and tows a trailer.
//
// One class, split along its seams:
//   car_controller.cpp    fields, set-up, physics-step order, reset
//   car_engine.cpp        engine speed, load, rev limiter and backfire
//   car_transmission.cpp  wheel torque, gear table, manual and automatic shifting
//   car_brakes.cpp        foot and hand brake
//   car_steering.cpp      steering, drift and spin aids, steering-wheel model
//   car_hitch.cpp         trailer coupling zone and command
//
// Per physics step, in order: the vehicle body's step (speed, drift angle), StepEngine,
// StepTransmission, StepBrakes, StepSteering, the steering-wheel model. The control source is
// read once per step, in StepEngine.
#pragma once

#include <vector>

#include "core/action_extentions.h"
#include "platform/math/curve.h"
#include "platform/scene/fields.h"
#include "vehicle/anti_lock.h"
#include "vehicle/engine_config.h"
#include "vehicle/gearbox_config.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

class Wheel;
class TrailerController;

/// How a car turns. Authored as its number.
enum class SteerMode {
  /// The steering wheels turn by their share of the steering angle.
  Wheels = 0,
  /// Skid steering, as on tracks: no wheel turns; the drive wheels of the two sides are driven
  /// against each other so the body yaws at the rate the steering asks for, on the spot or on
  /// the move; backing, the tail swings the way the steering points (see skid_steer.h).
  Skid = 1,
};
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(SteerMode) { return static_cast<int>(SteerMode::Skid); }

/// Steering settings. Angles in degrees, speeds in m/s.
struct SteerConfig {
  /// Largest car steering angle, either way.
  float MaxSteerAngle = 25.0f;
  /// Limit the steering range by speed.
  bool EnableSteerLimit = true;
  /// Factor over speed (m/s): limits the steering range and scales the steering rate.
  Curve SteerLimitCurve;
  /// Steering rate (deg/s) over the gap between the drift angle and the target.
  Curve SteerChangeSpeedToVelocity;
  /// The same, used while the drift aid returns the steering.
  Curve SteerChangeSpeedFromVelocity;
  /// Counter-steer per degree of drift angle.
  float HelpDriftIntensity = 0.8f;
  /// The drift aid works below this drift angle, degrees.
  float MaxVelocityAngleForHelp = 120.0f;
  /// The drift aid works above this speed (m/s); the spin aid below it.
  float MinSpeedForHelp = 1.5f;
  /// Yaw gain with the hand brake held, and yaw rate (rad/s) of the spin aid.
  float HandBrakeAngularHelp = 0.2f;
  /// Yaw nudge factor over the size of the drift angle.
  Curve AngularHelperCurve;
  /// Yaw gain over the size of the yaw rate (rad/s), when steering with the rotation.
  Curve PositiveChangeIntensity;
  /// Yaw gain over the size of the yaw rate (rad/s), when steering against the rotation.
  Curve OppositeChangeIntensity;
  /// How the car turns.
  SteerMode Mode = SteerMode::Wheels;
  /// Skid steering: yaw rate at full steering, rad/s.
  float SkidTurnRate = 0.6f;
  /// Skid steering: radius of the tightest turn on the move at full steering, metres to the
  /// machine's middle (half the gauge pivots about the inner side).
  float SkidMinRadius = 1.0f;
  /// Skid steering: largest steering torque per drive wheel, N·m, forwards on the outer side
  /// and backwards on the inner one.
  float SkidSteerTorque = 0.0f;

  void VisitFields(FieldVisitor& f);
};

class CarController : public VehicleController {
 public:
  // ---- hitch (car_hitch.cpp) -----------------------------------------------------------
  /// Layers of trailer coupling colliders.
  LayerSet TrailerConnectorMask;
  /// The car's coupling point.
  Ref<Object> TrailerConnectorPosition;

  // ---- steering-wheel model (car_steering.cpp) -------------------------------------------
  /// Rotation of the steering-wheel model at full lock, degrees.
  float SteerWheelMaxAngle = 0.0f;
  /// The steering-wheel model, optional.
  Ref<Object> SteerWheel;
  /// The model's authored tilt: its local Euler angle about x, degrees (set at creation).
  float SteerWheelStartXAngle = 0.0f;

  /// Raised after every couple or uncouple command.
  CallbackList<> OnConnectTrailer;

  // ---- engine (car_engine.cpp) ---------------------------------------------------------
  EngineConfig Engine;
  /// Raised on a backfire; the car's exhaust flames listen.
  CallbackList<> BackFireAction;
  /// The pedal that drives, this step, 0..1 (the brake pedal in automatic reverse).
  float CurrentAcceleration = 0.0f;
  /// The pedal that brakes, this step, 0..1 (the accelerator in automatic reverse).
  float CurrentBrake = 0.0f;

  // ---- brakes (car_brakes.cpp) ---------------------------------------------------------
  /// The foot brake is anti-locked on every wheel (the hand brake never is).
  bool AntiLockBrakes = false;
  /// Rolling resistance of the tyres, as a share of the load they carry: a brake torque on
  /// every wheel at all times, so the vehicle rolls to a stop rather than creeping on.
  float RollingResistance = 0.0f;

  // ---- steering (car_steering.cpp) -----------------------------------------------------
  SteerConfig Steer;
  /// The car's steering angle, degrees, -MaxSteerAngle..+MaxSteerAngle, positive right.
  float CurrentSteerAngle = 0.0f;

  // ---- gearbox (car_transmission.cpp) --------------------------------------------------
  GearboxConfig Gearbox;
  /// Raised with the new gear on every gear change.
  CallbackList<int> OnChangeGearAction;

  // ---- read-only state -----------------------------------------------------------------
  /// A trailer coupling collider is inside the zone.
  bool CanConnectTrailer() const { return canConnectTrailer_; }
  /// The trailer being towed, or nullptr.
  TrailerController* ConnectedTrailer() const { return connectedTrailer_.Get(); }
  /// The trailer in the zone, or nullptr; it survives uncoupling.
  TrailerController* NearestTrailer() const { return nearestTrailer_.Get(); }
  /// Engine speed, rpm.
  float EngineRPM() const { return engineRPM_; }
  /// Engine load, -1..1: positive while the engine pulls up to its target, negative while
  /// it is held back.
  float EngineLoad() const { return engineLoad_; }
  float MaxRPM() const { return Engine.MaxRPM; }
  float MinRPM() const { return Engine.MinRPM; }
  /// Peak torque per drive wheel, N·m (set at creation).
  float MaxMotorTorque() const { return maxMotorTorque_; }
  /// Remaining limiter time, seconds.
  float CutOffTimer() const { return cutOffTimer_; }
  bool InCutOff() const { return inCutOff_; }
  /// A control source is present and holds the hand brake.
  bool InHandBrake() const;
  /// Current gear: -1 reverse, 0 neutral, 1..n forward.
  int CurrentGear() const { return currentGear_; }
  /// Writing a different gear stores it and raises OnChangeGearAction; the same does nothing.
  void SetCurrentGear(int gear);
  int CurrentGearIndex() const { return currentGear_ + 1; }
  /// The current gear's ratio from the gear table (reverse, neutral, forward gears).
  float CurrentGearRatio() const;
  /// Top forward gear n.
  int TopGear() const { return static_cast<int>(AllGearsRatio_.size()) - 2; }
  /// Remaining shift time, seconds; the engine gives no torque while it runs.
  float ChangeGearTimer() const { return changeGearTimer_; }
  bool InChangeGear() const { return changeGearTimer_ > 0.0f; }
  /// Overall ratio per gear, indexed by gear + 1 (set at creation).
  const std::vector<float>& AllGearsRatio() const { return AllGearsRatio_; }
  /// Wheels with DriveWheel set, in Wheels order (set at creation).
  const std::vector<Ref<Wheel>>& DriveWheels() const { return DriveWheels_; }
  /// Wheels that steer, in Wheels order (set at creation).
  const std::vector<Ref<Wheel>>& SteeringWheels() const { return SteeringWheels_; }

  // ---- commands ------------------------------------------------------------------------
  /// Up one gear unless a shift is in progress or in top gear; starts an up-shift.
  void NextGear();
  /// Down one gear unless a shift is in progress or in reverse; starts a down-shift.
  void PrevGear();
  /// Couples the trailer in the zone, or uncouples the towed one; raises OnConnectTrailer
  /// unless there is neither.
  virtual void TryConnectDisconnectTrailer();
  /// The body's reset, then idle engine speed and neutral gear.
  void ResetVehicle() override;

  // ---- lifecycle -----------------------------------------------------------------------
  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // ---- the rules as pure functions (also used by tests and tools) ------------------------
  /// Share of the base torque a drive wheel gets: 1 while it turns no faster than the speed
  /// the engine allows (rpm), falling linearly to 0 at twice that speed and towards -1
  /// (engine braking) beyond; 1 when the wheel stands or turns against the gear.
  static float Governor(float allowedWheelRpm, float wheelRpm);
  /// Share of the drive torque a wheel keeps for the engine speed it turns the gear at
  /// (`wheelEngineRpm`, wheel rpm × ratio): 1 up to the limiter's target speed, falling
  /// linearly to 0 at the cut-off and 0 beyond, so no gear drives a wheel past the limiter.
  static float LimiterShare(float wheelEngineRpm, float targetCutOffRpm, float cutOffRpm);
  /// Engine speed (rpm) the road speed alone gives through an overall `ratio`: the speed
  /// (m/s) along the nose (`velocityAngle` degrees off it; none when going backwards) rolled
  /// on wheels of `wheelRadius` metres. 0 without a radius.
  static float RoadSpeedEngineRpm(float speed, float velocityAngle, float wheelRadius, float ratio);
  /// Closed-throttle drag torque at a drive wheel (N·m, against its rotation) for an
  /// engine drag of `engineBrakeTorque` at `maxRpm` falling linearly to none at `minRpm`,
  /// the wheel turning at `wheelRpm` through the overall `ratio` and the drag split among
  /// `driveWheels`. None in neutral.
  static float EngineBrakeWheelTorque(float engineBrakeTorque, float minRpm, float maxRpm, float ratio,
                                      float wheelRpm, size_t driveWheels);
  /// True when a backfire fires for a draw in 0..1 (both ends possible) with chance p.
  static bool BackfireFires(float probability, float draw) { return probability >= draw; }

 protected:
  // Physics-step stages, in the order FixedUpdate runs them.
  void StepEngine();
  void StepTransmission();
  void StepBrakes();
  void StepFootAndHandBrakes();
  void StepSteering();
  void StepSteerWheelModel();
  /// The yaw nudge of the drift aid.
  void HelpAngularVelocity();

  void InitTransmission();
  void InitEngine();
  void InitSteering();

 private:
  float HorizontalControl() const;
  void AutomaticGearbox();
  void RollBackfire();

  bool canConnectTrailer_ = false;
  Ref<TrailerController> connectedTrailer_;
  Ref<TrailerController> nearestTrailer_;
  float engineRPM_ = 0.0f;
  float engineLoad_ = 0.0f;
  float maxMotorTorque_ = 0.0f;
  float cutOffTimer_ = 0.0f;
  bool inCutOff_ = false;
  int currentGear_ = 0;
  float changeGearTimer_ = 0.0f;
  std::vector<float> AllGearsRatio_;
  std::vector<Ref<Wheel>> DriveWheels_;
  std::vector<Ref<Wheel>> SteeringWheels_;
  /// Skid steering: each drive wheel's offset from the body's centre line at creation,
  /// metres, positive to the right.
  std::vector<float> driveWheelSide_;
  /// Skid steering: the share of the steering torque applied, built up over time.
  float skidShare_ = 0.0f;
  /// Skid steering: brake torque per drive wheel that slows the machine to its turn, N·m.
  float skidSlowingBrake_ = 0.0f;
  /// One anti-lock per entry of Wheels.
  std::vector<AntiLock> antiLock_;
};

}  // namespace wf
