// CarController, transmission: the gear table, wheel torque with its governor, manual
// shifting and the automatic gearbox.
#include <cmath>

#include "platform/log/assert.h"
#include "platform/math/mathf.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/skid_steer.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {
/// Share of the torque a wheel in the air still gets, so it spins up without flying off.
constexpr float kAirborneTorqueShare = 0.05f;
/// How fast the skid-steering torque may build up or fall away, full torque per second.
constexpr float kSkidShareRate = 4.0f;
/// Below this speed along the nose (m/s) a skid-steered machine counts as standing: whether
/// it is backing is then told by the gear and the pedal.
constexpr float kSkidStandingSpeed = 0.3f;
/// Steering with neither pedal below this speed along the nose (m/s) pivots the machine.
constexpr float kSkidPivotSpeed = 1.0f;
/// Surface speed of a wheel's tread, m/s (positive rolling forwards).
float TreadSpeed(const Wheel& w) { return w.RPM() / 60.0f * kTwoPi * w.Radius(); }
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
  // (as a tracked machine's steering drive does): its torque adds to the engine's. With
  // neither pedal it is a pivot about the machine's middle. A turn tighter than the machine
  // may take at its speed fades the engine's drive out and holds the machine back until it is
  // slow enough.
  const float alongSpeed = CurrentSpeed() * std::cos(VelocityAngle() * kDeg2Rad);
  float skidTorque = 0.0f, holdTorque = 0.0f, driveShare = 1.0f;
  skidSlowingBrake_ = 0.0f;
  float travelSpeed = std::fabs(alongSpeed);  // the speed the turn lets the machine keep
  if (Steer.Mode == SteerMode::Skid && Steer.MaxSteerAngle > 0.0f) {
    const RigidBody* rb = RB();
    const float yawRate = rb ? rb->AngularVelocity().y : 0.0f;
    const bool noPedal = CurrentAcceleration <= 0.0f && CurrentBrake <= 0.0f;
    const bool pivot = noPedal && std::fabs(alongSpeed) < kSkidPivotSpeed;
    const bool backing =
        !pivot && (alongSpeed < -kSkidStandingSpeed ||
                   (alongSpeed <= kSkidStandingSpeed && currentGear_ < 0 && CurrentBrake > 0.0f));
    const SkidTurn turn = SkidTurnFor(CurrentSteerAngle / Steer.MaxSteerAngle, alongSpeed, Steer.SkidTurnRate,
                                      Steer.SkidMinRadius, backing);
    float left = 0.0f, right = 0.0f, gauge = 0.0f;
    int nLeft = 0, nRight = 0;
    for (size_t i = 0; i < DriveWheels_.size() && i < driveWheelSide_.size(); ++i) {
      const Wheel* w = DriveWheels_[i].Get();
      if (!w) continue;
      gauge += 2.0f * std::fabs(driveWheelSide_[i]);
      if (driveWheelSide_[i] < 0.0f) {
        left += TreadSpeed(*w);
        ++nLeft;
      } else {
        right += TreadSpeed(*w);
        ++nRight;
      }
    }
    if (nLeft > 0 && nRight > 0) {
      gauge /= static_cast<float>(nLeft + nRight);
      const float difference = left / static_cast<float>(nLeft) - right / static_cast<float>(nRight);
      const float wanted = SkidDifferenceShare(turn, yawRate, difference, gauge, Steer.SkidTurnRate);
      // The torque builds up over a moment rather than snapping on: a full step of it at once
      // tears the wheels loose before the body has started to turn.
      skidShare_ = mathf::MoveTowards(skidShare_, wanted, kSkidShareRate * dt);
      skidTorque = skidShare_ * Steer.SkidSteerTorque;
      driveShare = SkidDriveShare(alongSpeed, turn.maxSpeed);
      travelSpeed = std::fmin(travelSpeed, turn.maxSpeed);
      // Held back by the brakes (StepBrakes adds it): a brake only ever slows a wheel, where
      // a torque against the travel would drive a side that has come to a stand backwards.
      skidSlowingBrake_ = SkidSlowingShare(alongSpeed, turn.maxSpeed) * Steer.SkidSteerTorque * 0.5f;
      if (pivot && turn.yawRate != 0.0f)
        holdTorque = SkidHoldShare(alongSpeed) * Steer.SkidSteerTorque * 0.25f;
    }
  }
  const auto skidShare = [&](size_t i, const Wheel& w) {
    if (i >= driveWheelSide_.size()) return 0.0f;
    // Left side forwards for a turn to the right.
    float torque = (driveWheelSide_[i] >= 0.0f ? -1.0f : 1.0f) * skidTorque + holdTorque;
    // Governed like the engine's drive, without its braking: full torque while the wheel's
    // tread turns no faster than twice what the travel the turn allows and the quickest turn
    // need, none from twice that on, so a wheel that the ground barely holds (one unloaded as
    // the machine pitches into the turn) does not spin up.
    const float radius = w.Radius();
    if (radius > 0.0f && torque != 0.0f) {
      const float need =
          (travelSpeed + Steer.SkidTurnRate * std::fabs(driveWheelSide_[i])) / (kTwoPi * radius) * 60.0f;
      torque *= std::fmax(Governor(torque > 0.0f ? 2.0f * need : -2.0f * need, w.RPM()), 0.0f);
    }
    return w.IsGrounded() ? torque : torque * kAirborneTorqueShare;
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
      float torque = baseTorque * share * driveShare;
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
