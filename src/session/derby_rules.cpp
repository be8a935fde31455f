/*
 * Pure functions with the derby's rules: where to aim and steer, when to turn back, what a hit
 * costs and when a car is out. Positions and headings are compared on the ground plane, so slopes
 * and jumps do not affect steering.
 */
#include "session/derby_rules.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

Vec3 Flat(Vec3 v) {
  v.y = 0;
  return v;
}

Vec3 FlatUnit(Vec3 v) {
  v = Flat(v);
  const float m = v.Magnitude();
  // A car standing on its nose has no flat heading; a fixed direction avoids dividing by zero.
  return m > 1e-5f ? v / m : Vec3::Forward();
}

}  // namespace

Vec3 DerbyAimPoint(const DerbyCarPose& hunter, const DerbyCarPose& target, float leadSeconds) {
  const Vec3 ahead = target.position + Flat(target.velocity) * std::max(0.0f, leadSeconds);
  const Vec3 fwd = FlatUnit(target.forward);
  const Vec3 right = Vec3::Cross(Vec3::Up(), fwd);
  // Measured from the predicted position, so a fast target may show a different face than it does
  // now.
  const Vec3 toHunter = Flat(hunter.position - ahead);
  // Which face of the target the hunter is on: the side it sees, or the tail when it is behind.
  const float along = Vec3::Dot(toHunter, fwd), across = Vec3::Dot(toHunter, right);
  constexpr float kSideOffset = 1.2f, kTailOffset = 2.0f;
  if (along < -std::fabs(across)) return ahead - fwd * kTailOffset;  // behind: the tail
  if (std::fabs(across) >= std::fabs(along) * 0.5f)                  // beside: the door
    return ahead + right * (across > 0 ? kSideOffset : -kSideOffset);
  // In front of it: aim past its nose at the side away from its heading, for a T-bone.
  return ahead + right * (across >= 0 ? kSideOffset : -kSideOffset) - fwd * 1.0f;
}

float BearingTo(const DerbyCarPose& car, const Vec3& point) {
  const Vec3 to = Flat(point - car.position);
  // Practically on the point, where a direction means nothing: steer straight.
  if (to.SqrMagnitude() < 1e-6f) return 0;
  const Vec3 fwd = FlatUnit(car.forward);
  const float right = Vec3::Dot(to, Vec3::Cross(Vec3::Up(), fwd));
  const float ahead = Vec3::Dot(to, fwd);
  // Degrees from -180 to 180, positive to the right.
  return std::atan2(right, ahead) * 180.0f / 3.14159265f;
}

float SteerTowards(const DerbyCarPose& car, const Vec3& point, float fullLockDegrees) {
  // With full lock at 30 degrees, a point 15 degrees to the right gives 0.5. The floor of 1
  // prevents division by zero.
  return std::clamp(BearingTo(car, point) / std::max(1.0f, fullLockDegrees), -1.0f, 1.0f);
}

bool MustTurnBack(const DerbyArena& arena, const DerbyCarPose& car) {
  const Vec3 out = Flat(car.position - arena.centre);
  if (out.SqrMagnitude() <= arena.safeRadius * arena.safeRadius) return false;
  // Outside the radius this stays true until a level car points at least about 17 degrees inward
  // from the tangent, so driving along the edge is not enough.
  return Vec3::Dot(out, Flat(car.forward)) > -0.3f * out.Magnitude();
}

DerbyOutReason DerbyOutCheck(const DerbyCarCondition& c) {
  if (c.damage >= 1.0f) return DerbyOutReason::Wrecked;
  // More than half the wheels must remain, so a four-wheeler needs 3 and a six-wheeler 4; with two
  // or fewer, all of them.
  const int needed = c.wheelCount <= 2 ? c.wheelCount : c.wheelCount / 2 + 1;
  if (c.wheelsLeft < needed) return DerbyOutReason::WheelsGone;
  if (c.stuckSeconds >= kDerbyStuckLimit) return DerbyOutReason::Stuck;
  return DerbyOutReason::None;
}

const char* DerbyOutReasonName(DerbyOutReason r) {
  switch (r) {
    case DerbyOutReason::None:
      return "driving";
    case DerbyOutReason::Wrecked:
      return "wrecked";
    case DerbyOutReason::WheelsGone:
      return "wheels gone";
    case DerbyOutReason::Stuck:
      return "stuck";
  }
  return "driving";
}

float DerbyHitDamage(float deltaSpeedKmh) {
  // Five hits of 40 km/h wreck a car: each costs 36/180 = 0.2. Changes up to 4 km/h are free, and
  // the result is not capped at 1, which is left to the caller.
  constexpr float kTouch = 4.0f, kWreckingSum = 5.0f * (40.0f - kTouch);
  return std::max(0.0f, deltaSpeedKmh - kTouch) / kWreckingSum;
}

}  // namespace wf
