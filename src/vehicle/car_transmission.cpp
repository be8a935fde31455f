// CarController, transmission: the gear table, wheel torque with its governor, manual
// shifting and the automatic gearbox.
#include <cmath>

#include "platform/log/assert.h"
#include "platform/math/mathf.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {
/// Share of the torque a wheel in the air still gets, so it spins up without flying off.
constexpr float kAirborneTorqueShare = 0.05f;
/// How fast the skid-steering torque may build up or fall away, full torque per second.
constexpr float kSkidShareRate = 2.0f;
}  // namespace

void CarController::InitTransmission() {
  AllGearsRatio_ = Gearbox.BuildAllGearsRatio();
  DriveWheels_.clear();
  driveWheelSide_.clear();
  for (const Ref<Wheel>& w : Wheels) {
    if (!w || !w->DriveWheel) continue;
    DriveWheels_.push_back(w);
    const float x = transform().InverseTransformPoint(w->transform().Position()).x;
    driveWheelSide_.push_back(x);
  }
}

float CarController::SkidSteerShare(float steer, float yawRate, float turnRate) {
  const float rate = std::fmax(turnRate, 0.01f);
  const float error = mathf::Clamp(steer, -1.0f, 1.0f) * rate - yawRate;
  return std::isfinite(error) ? mathf::Clamp(error * 4.0f / rate, -1.0f, 1.0f) : 0.0f;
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

float CarController::EngineBrakeWheelTorque(float engineBrakeTorque, float minRpm, float maxRpm, float ratio,
                                            float wheelRpm, size_t driveWheels) {
  if (!(engineBrakeTorque > 0.0f) || ratio == 0.0f || driveWheels == 0 || !(maxRpm > minRpm) ||
      !std::isfinite(wheelRpm))
    return 0.0f;
  const float engineRpm = std::fabs(wheelRpm * ratio);
  const float share = mathf::Clamp((engineRpm - minRpm) / (maxRpm - minRpm), 0.0f, 1.0f);
  const float torque = engineBrakeTorque * share * std::fabs(ratio) / static_cast<float>(driveWheels);
  return wheelRpm > 0.0f ? -torque : torque;
}

float CarController::RoadSpeedEngineRpm(float speed, float velocityAngle, float wheelRadius, float ratio) {
  if (!(wheelRadius > 0.0f)) return 0.0f;
  const float along = std::fmax(speed * std::cos(velocityAngle * kDeg2Rad), 0.0f);
  return along / (kTwoPi * wheelRadius) * 60.0f * std::fabs(ratio);
}

float CarController::CurrentGearRatio() const {
  // Shifting stays within -1..TopGear(), so the index always lands in the table.
  const int i = CurrentGearIndex();
  WF_ASSERT(i >= 0 && static_cast<size_t>(i) < AllGearsRatio_.size(),
            "gear {0} outside a gear table of {1} entries", currentGear_, AllGearsRatio_.size());
  return AllGearsRatio_[static_cast<size_t>(i)];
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

  // Skid steering drives the two sides against each other, whatever the gear and pedals
  // (as a tracked machine's steering drive does): its torque adds to the engine's.
  float skidTorque = 0.0f;
  if (Steer.Mode == SteerMode::Skid && Steer.MaxSteerAngle > 0.0f) {
    const RigidBody* rb = RB();
    const float yawRate = rb ? rb->AngularVelocity().y : 0.0f;
    // The torque builds up over a moment rather than snapping on: a full step of it at once
    // tears the wheels loose before the body has started to turn.
    const float wanted = SkidSteerShare(CurrentSteerAngle / Steer.MaxSteerAngle, yawRate, Steer.SkidTurnRate);
    skidShare_ = mathf::MoveTowards(skidShare_, wanted, kSkidShareRate * dt);
    skidTorque = skidShare_ * Steer.SkidSteerTorque;
  }
  const float alongSpeed = std::fabs(CurrentSpeed() * std::cos(VelocityAngle() * kDeg2Rad));
  const auto skidShare = [&](size_t i, const Wheel& w) {
    if (skidTorque == 0.0f || i >= driveWheelSide_.size()) return 0.0f;
    const float x = driveWheelSide_[i];
    const float torque = (x >= 0.0f ? -1.0f : 1.0f) * skidTorque;
    // Governed like the engine's drive, without its braking: full torque while the wheel's
    // surface turns no faster than twice what travel and the quickest turn need, none from
    // twice that on, so a side that breaks loose does not spin up.
    const float radius = w.Radius();
    float share = 1.0f;
    if (radius > 0.0f) {
      const float need = (alongSpeed + Steer.SkidTurnRate * std::fabs(x)) / (kTwoPi * radius) * 60.0f;
      share = std::fmax(Governor(torque >= 0.0f ? 2.0f * need : -2.0f * need, w.RPM()), 0.0f);
    }
    return (w.IsGrounded() ? torque : torque * kAirborneTorqueShare) * share;
  };

  // 1. Torque.
  if (mathf::Approximately(CurrentAcceleration, 0.0f)) {
    // Throttle shut: in gear the engine's drag holds the drive wheels back.
    const float ratio = InChangeGear() ? 0.0f : AllGearsRatio_[static_cast<size_t>(CurrentGearIndex())];
    for (size_t i = 0; i < DriveWheels_.size(); ++i)
      if (Wheel* w = DriveWheels_[i].Get()) {
        const float drag = EngineBrakeWheelTorque(Engine.EngineBrakeTorque, Engine.MinRPM, Engine.MaxRPM,
                                                  ratio, w->RPM(), DriveWheels_.size());
        w->SetMotorTorque(drag + skidShare(i, *w), false);
      }
  } else {
    const float share = Engine.MotorTorqueFromRpmCurve.Evaluate(engineRPM_ * 0.001f);
    const float ratio = CurrentGearRatio();
    const float baseTorque = InChangeGear() ? 0.0f : CurrentAcceleration * share * maxMotorTorque_ * ratio;
    const float allowedWheelRpm = ratio != 0.0f ? engineRPM_ / ratio : 0.0f;
    for (size_t i = 0; i < DriveWheels_.size(); ++i) {
      Wheel* w = DriveWheels_[i].Get();
      if (!w) continue;
      float share = Governor(allowedWheelRpm, w->RPM());
      // The governor alone lets a wheel run on to twice the speed the engine allows; the
      // limiter caps the engine at its cut-off whatever the wheels do, so a wheel turning the
      // gear past the cut-off gets no drive (engine braking beyond is kept).
      if (share > 0.0f && w->RPM() * ratio > 0.0f)
        share *= LimiterShare(std::fabs(w->RPM() * ratio), Engine.TargetCutOffRPM, Engine.CutOffRPM);
      float torque = baseTorque * share;
      if (!w->IsGrounded()) torque *= kAirborneTorqueShare;
      w->SetMotorTorque(torque + skidShare(i, *w), false);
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
    const float roadRpm = RoadSpeedEngineRpm(CurrentSpeed(), VelocityAngle(), radius, CurrentGearRatio());
    roadSpeedAllows = roadRpm * (1.0f + Gearbox.MaxForwardSlipToBlockChangeGear) > Engine.RPMToNextGear;
  }

  if (grounded && !slipping && roadSpeedAllows && engineRPM_ > Engine.RPMToNextGear && currentGear_ >= 0 &&
      currentGear_ < TopGear()) {
    NextGear();
  } else if (engineRPM_ < Engine.RPMToPrevGear && currentGear_ >= 1) {
    // First gear drops to neutral only once the engine is down at idle, and not while the
    // accelerator is held: an engine still coming up to idle (as it does from a standstill at
    // the start) would otherwise be put back into first at once each time, every time after a
    // whole shift without drive.
    const bool accelerating = CurrentAcceleration > 0.0f;
    if (currentGear_ > 1 || (engineRPM_ + 10.0f <= Engine.MinRPM && !accelerating)) PrevGear();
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
