// CarController, transmission: the gear table, wheel torque with its governor, manual
// shifting and the automatic gearbox.
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/scene/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {
/// Share of the torque a wheel in the air still gets, so it spins up without flying off.
constexpr float kAirborneTorqueShare = 0.05f;
}  // namespace

void CarController::InitTransmission() {
  AllGearsRatio_ = Gearbox.BuildAllGearsRatio();
  DriveWheels_.clear();
  for (const Ref<Wheel>& w : Wheels)
    if (w && w->DriveWheel) DriveWheels_.push_back(w);
}

float CarController::Governor(float allowedWheelRpm, float wheelRpm) {
  if (wheelRpm == 0.0f) return 1.0f;
  const bool sameWay = allowedWheelRpm == 0.0f || (wheelRpm > 0.0f) == (allowedWheelRpm > 0.0f);
  if (!sameWay) return 1.0f;
  return mathf::Clamp(2.0f * std::fabs(allowedWheelRpm) / std::fabs(wheelRpm), 0.0f, 2.0f) - 1.0f;
}

float CarController::LimiterShare(float wheelEngineRpm, float targetCutOffRpm, float cutOffRpm) {
  if (wheelEngineRpm >= cutOffRpm) return 0.0f;
  if (wheelEngineRpm <= targetCutOffRpm || !(cutOffRpm > targetCutOffRpm)) return 1.0f;
  return (cutOffRpm - wheelEngineRpm) / (cutOffRpm - targetCutOffRpm);
}

float CarController::RoadSpeedEngineRpm(float speed, float velocityAngle, float wheelRadius, float ratio) {
  if (!(wheelRadius > 0.0f)) return 0.0f;
  constexpr float kDegToRad = 0.017453292519943295f;
  constexpr float kTwoPi = 6.283185307179586f;
  const float along = std::fmax(speed * std::cos(velocityAngle * kDegToRad), 0.0f);
  return along / (kTwoPi * wheelRadius) * 60.0f * std::fabs(ratio);
}

void CarController::NextGear() {
  if (InChangeGear() || currentGear_ >= TopGear()) return;
  SetCurrentGear(currentGear_ + 1);
  changeGearTimer_ = Gearbox.ChangeUpGearTime;
}

void CarController::PrevGear() {
  if (InChangeGear() || currentGear_ < 0) return;
  SetCurrentGear(currentGear_ - 1);
  changeGearTimer_ = Gearbox.ChangeDownGearTime;
}

void CarController::StepTransmission() {
  const float dt = engine().GetTime().FixedDeltaTime();

  // 1. Torque.
  if (mathf::Approximately(CurrentAcceleration, 0.0f)) {
    for (const Ref<Wheel>& w : DriveWheels_)
      if (w) w->SetMotorTorque(0.0f, false);
  } else {
    const float share = Engine.MotorTorqueFromRpmCurve.Evaluate(engineRPM_ * 0.001f);
    const float ratio = AllGearsRatio_[static_cast<size_t>(CurrentGearIndex())];
    const float baseTorque = InChangeGear() ? 0.0f : CurrentAcceleration * share * maxMotorTorque_ * ratio;
    const float allowedWheelRpm = ratio != 0.0f ? engineRPM_ / ratio : 0.0f;
    for (const Ref<Wheel>& w : DriveWheels_) {
      if (!w) continue;
      float share = Governor(allowedWheelRpm, w->RPM());
      // The governor alone lets a wheel run on to twice the speed the engine allows; the
      // limiter caps the engine at its cut-off whatever the wheels do, so a wheel turning the
      // gear past the cut-off gets no drive (engine braking beyond is kept).
      if (share > 0.0f && w->RPM() * ratio > 0.0f)
        share *= LimiterShare(std::fabs(w->RPM() * ratio), Engine.TargetCutOffRPM, Engine.CutOffRPM);
      float torque = baseTorque * share;
      if (!w->IsGrounded()) torque *= kAirborneTorqueShare;
      w->SetMotorTorque(torque, false);
    }
  }

  // 2. Shift timer.
  if (changeGearTimer_ > 0.0f) changeGearTimer_ -= dt;

  // 3. Automatic gearbox.
  if (changeGearTimer_ > 0.0f || !Gearbox.AutomaticGearBox) return;
  AutomaticGearbox();
}

void CarController::AutomaticGearbox() {
  bool slipping = false;
  bool grounded = false;
  float rpmSum = 0.0f;
  float radiusSum = 0.0f;
  int radiusCount = 0;
  for (const Ref<Wheel>& w : DriveWheels_) {
    if (!w) continue;
    if (w->CurrentForwardSlip() > Gearbox.MaxForwardSlipToBlockChangeGear) slipping = true;
    if (w->IsGrounded()) grounded = true;
    rpmSum += w->RPM();
    radiusSum += w->Radius();
    ++radiusCount;
  }
  const float direction = mathf::Sign(rpmSum);

  // The tyres' smoothed slip misses a car that does not move: a wheel held still by the
  // ground reads no slip while the engine revs freely, and a wheel that lands spinning starts
  // from none. A forward gear is therefore only left upwards once the road speed itself turns
  // the engine past the threshold, within the slip the gearbox tolerates.
  bool roadSpeedAllows = true;
  if (currentGear_ >= 1) {
    const float radius = radiusCount > 0 ? radiusSum / static_cast<float>(radiusCount) : 0.0f;
    const float roadRpm = RoadSpeedEngineRpm(CurrentSpeed(), VelocityAngle(), radius, AllGearsRatio_[static_cast<size_t>(CurrentGearIndex())]);
    roadSpeedAllows = roadRpm * (1.0f + Gearbox.MaxForwardSlipToBlockChangeGear) > Engine.RPMToNextGear;
  }

  if (grounded && !slipping && roadSpeedAllows && engineRPM_ > Engine.RPMToNextGear && currentGear_ >= 0 &&
      currentGear_ < TopGear()) {
    NextGear();
  } else if (engineRPM_ < Engine.RPMToPrevGear && currentGear_ >= 1) {
    // First gear drops to neutral only once the engine is down at idle.
    if (currentGear_ > 1 || engineRPM_ + 10.0f <= Engine.MinRPM) PrevGear();
  }

  // Neutral picks a direction from the pedals; these writes start no shift timer.
  if (currentGear_ == 0) {
    if (CurrentBrake > 0.0f) {
      SetCurrentGear(-1);
      return;
    }
    if (CurrentAcceleration > 0.0f) {
      SetCurrentGear(1);
      return;
    }
  }

  const bool accelerationReleased = mathf::Approximately(CurrentAcceleration, 0.0f);
  if (((currentGear_ < 0 && direction > 0.0f) || CurrentSpeed() < 1.0f) && accelerationReleased)
    SetCurrentGear(0);
}

}  // namespace wf
