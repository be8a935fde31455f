// The car's engine settings: torque curve, speed range, rev limiter, backfire chance and the
// automatic gearbox's shift points.
#pragma once

#include <vector>

#include "platform/math/curve.h"
#include "platform/scene/ref.h"

namespace wf {

class FieldVisitor;
class ParticleSystem;

struct EngineConfig {
  /// Engine torque at a curve share of 1, N·m, before the gear ratio; split equally among
  /// the drive wheels.
  float MaxMotorTorque = 150.0f;
  /// Torque share (multiplier of the peak) over engine speed in thousands of rpm.
  Curve MotorTorqueFromRpmCurve;
  /// Highest engine speed, rpm.
  float MaxRPM = 7000.0f;
  /// Idle speed, rpm: the lowest engine speed.
  float MinRPM = 700.0f;
  /// Rate (1/s) at which the engine speed follows its target while the throttle is open and
  /// the target is higher; also the rate while the limiter pulls the speed down.
  float RPMEngineToRPMWheelsFast = 15.0f;
  /// Rate (1/s) at which the engine speed follows its target otherwise.
  float RPMEngineToRPMWheelsSlow = 4.0f;
  /// Rev-limiter threshold, rpm.
  float CutOffRPM = 6800.0f;
  /// Engine speed the limiter pulls down to, rpm.
  float TargetCutOffRPM = 6400.0f;
  /// Limiter duration, seconds.
  float CutOffTime = 0.1f;
  /// Exhaust flames that fire on a backfire.
  std::vector<Ref<ParticleSystem>> BackFireParticles;
  /// Chance (0..1) of a backfire each time the limiter engages.
  float ProbabilityBackfire = 0.2f;
  /// Drag of the closed-throttle engine at MaxRPM, N·m before the gear ratio, falling
  /// linearly to none at idle: in gear with the throttle shut it slows the drive wheels
  /// (engine braking). 0: none.
  float EngineBrakeTorque = 0.0f;
  /// Automatic up-shift threshold, rpm.
  float RPMToNextGear = 6500.0f;
  /// Automatic down-shift threshold, rpm.
  float RPMToPrevGear = 3000.0f;

  void VisitFields(FieldVisitor& f);
};

}  // namespace wf
