// CarController, engine: pedals, engine speed and load, rev limiter, backfire.
//
// The engine is not simulated as a torque balance. Its speed follows a target: the drive
// wheels' speed through the gear ratio while they turn the way the gear drives (or the hand
// brake holds them), otherwise the accelerator's share of the top speed, so the engine revs
// freely when the wheels cannot drive it. The transmission step turns the speed into torque.
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/render/particle_system.h"
#include "platform/scene/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

void CarController::InitEngine() {
  const size_t driveCount = DriveWheels_.size();
  // A car needs at least one drive wheel; without one it simply has no torque to split.
  maxMotorTorque_ = driveCount > 0 ? Engine.MaxMotorTorque / static_cast<float>(driveCount) : 0.0f;
  for (const Ref<ParticleSystem>& flames : Engine.BackFireParticles) {
    Ref<ParticleSystem> target = flames;
    BackFireAction.Add([target] {
      if (target) target->Emit(2);
    });
  }
}

void CarController::RollBackfire() {
  if (BackfireFires(Engine.ProbabilityBackfire, engine().Rand().Value()))
    ActionExtentions::SafeInvoke(BackFireAction);
}

void CarController::StepEngine() {
  const float dt = engine().GetTime().FixedDeltaTime();

  // 1. Pedals. With the automatic gearbox in reverse the pedals swap roles: the brake pedal
  // drives backwards and the accelerator brakes.
  if (const ICarControl* control = CarControl()) {
    if (Gearbox.AutomaticGearBox && currentGear_ < 0) {
      CurrentAcceleration = control->BrakeReverse();
      CurrentBrake = control->Acceleration();
    } else {
      CurrentAcceleration = control->Acceleration();
      CurrentBrake = control->BrakeReverse();
    }
  } else {
    CurrentAcceleration = 0.0f;
    CurrentBrake = 0.0f;
  }

  // 2. Limiter: pull the engine down quickly, then land on the target speed.
  if (inCutOff_) {
    if (cutOffTimer_ > 0.0f) {
      cutOffTimer_ -= dt;
      engineRPM_ = mathf::Lerp(engineRPM_, Engine.TargetCutOffRPM, Engine.RPMEngineToRPMWheelsFast * dt);
    } else {
      inCutOff_ = false;
      engineRPM_ = Engine.TargetCutOffRPM;
    }
  }

  // 3. Wheel speed: the average of the drive wheels still working.
  float rpmSum = 0.0f;
  int working = 0;
  for (const Ref<Wheel>& w : DriveWheels_) {
    if (w && w->Enabled()) {
      rpmSum += w->RPM();
      ++working;
    }
  }
  const float wheelRpm = working > 0 ? rpmSum / static_cast<float>(working) : Engine.MinRPM;

  // 4-5. Target speed, load and the move towards the target.
  engineLoad_ = 0.0f;
  if (!inCutOff_) {
    const float ratio = AllGearsRatio_.empty() ? 0.0f : CurrentGearRatio();
    float target;
    if (wheelRpm * static_cast<float>(currentGear_) > 0.0f || InHandBrake())
      target = std::fabs(wheelRpm) * std::fabs(ratio);
    else
      target = Engine.MaxRPM * CurrentAcceleration;
    target = mathf::Clamp(target, Engine.MinRPM, Engine.MaxRPM);

    const float rate = std::fabs(CurrentAcceleration) > 0.1f && target > engineRPM_
                           ? Engine.RPMEngineToRPMWheelsFast
                           : Engine.RPMEngineToRPMWheelsSlow;
    engineLoad_ = mathf::Clamp(target - engineRPM_, -300.0f, 300.0f) / 300.0f * CurrentAcceleration;
    engineRPM_ = mathf::Lerp(engineRPM_, target, rate * dt);
  }

  // 6. Reaching the cut-off engages (or restarts) the limiter, with a chance of a backfire.
  if (engineRPM_ >= Engine.CutOffRPM) {
    RollBackfire();
    inCutOff_ = true;
    cutOffTimer_ = Engine.CutOffTime;
  }
}

}  // namespace wf
