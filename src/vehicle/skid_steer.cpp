#include "vehicle/skid_steer.h"

#include <cmath>

#include "platform/math/mathf.h"

namespace wf {

namespace {
/// Speed band (m/s) below a turn's speed limit over which the engine's drive fades out.
constexpr float kDriveFadeBand = 0.3f;
/// Speed (m/s) over a turn's limit at which the machine is held back with full torque.
constexpr float kSlowingBand = 0.5f;
/// Tread-speed difference error (m/s) that asks for full steering torque.
constexpr float kFullTorqueError = 0.25f;
/// Speed (m/s) a pivoting machine wanders at that is held back with full torque.
constexpr float kHoldFullSpeed = 0.5f;
/// How much extra yaw rate is asked of the tracks per rad/s the body falls short.
constexpr float kYawFeedback = 2.0f;
/// Largest difference of the sides asked for, in quickest turns' worth.
constexpr float kMostDifference = 1.6f;
}  // namespace

SkidTurn SkidTurnFor(float steer, float alongSpeed, float turnRate, float minRadius, bool backing) {
  SkidTurn t;
  const float s = mathf::Clamp(std::isfinite(steer) ? steer : 0.0f, -1.0f, 1.0f);
  const float rate = std::fmax(turnRate, 0.0f);
  const float share = std::fabs(s);
  if (share < 1e-4f) {
    t.maxSpeed = 1e9f;
    return t;
  }
  const float radius = std::fmax(minRadius, 0.01f) / share;
  t.maxSpeed = rate * radius;
  const float speed = std::fmin(std::isfinite(alongSpeed) ? std::fabs(alongSpeed) : 0.0f, t.maxSpeed);
  const float yaw = mathf::Clamp(speed / radius, share * rate, rate);
  t.yawRate = (s > 0.0f ? yaw : -yaw) * (backing ? -1.0f : 1.0f);
  return t;
}

float SkidDifferenceShare(const SkidTurn& wanted, float yawRate, float sideSpeedDifference, float gauge,
                          float turnRate) {
  if (!std::isfinite(yawRate) || !std::isfinite(sideSpeedDifference) || !std::isfinite(gauge)) return 0.0f;
  const float most = kMostDifference * std::fmax(turnRate, 0.0f) * gauge;
  float target = gauge * (wanted.yawRate + kYawFeedback * (wanted.yawRate - yawRate));
  // The feedback may raise the difference, never turn it against the turn asked for; going
  // straight it steadies a yaw the ground put in.
  if (wanted.yawRate > 0.0f)
    target = mathf::Clamp(target, 0.0f, most);
  else if (wanted.yawRate < 0.0f)
    target = mathf::Clamp(target, -most, 0.0f);
  else
    target = mathf::Clamp(target, -most, most);
  return mathf::Clamp((target - sideSpeedDifference) / kFullTorqueError, -1.0f, 1.0f);
}

float SkidDriveShare(float speed, float maxSpeed) {
  return mathf::Clamp((maxSpeed - std::fabs(speed)) / kDriveFadeBand, 0.0f, 1.0f);
}

float SkidSlowingShare(float speed, float maxSpeed) {
  return mathf::Clamp((std::fabs(speed) - maxSpeed) / kSlowingBand, 0.0f, 1.0f);
}

float SkidHoldShare(float alongSpeed) {
  if (!std::isfinite(alongSpeed)) return 0.0f;
  return mathf::Clamp(-alongSpeed / kHoldFullSpeed, -1.0f, 1.0f);
}

}  // namespace wf
