// The rules of a demolition derby as pure functions: where a hunter aims, how it steers and
// when a car is out. The driver and the match components apply them; tests call them directly.
#pragma once

#include "platform/math/vec.h"

namespace wf {

/// What a derby driver sees of a car: world space, metres and m/s; `forward` is a unit vector.
struct DerbyCarPose {
  Vec3 position;
  Vec3 forward;
  Vec3 velocity;
};

/// The arena a derby is held in: a floor round `centre`; drivers keep within `safeRadius`.
struct DerbyArena {
  Vec3 centre;
  float safeRadius = 48.0f;
};

/// The point a hunter drives at to hit `target`: where the target will be after `leadSeconds`,
/// moved towards the side or the rear of it that faces the hunter, so that the hit lands on a
/// door or the tail rather than nose to nose (the strong end of a car).
Vec3 DerbyAimPoint(const DerbyCarPose& hunter, const DerbyCarPose& target, float leadSeconds);

/// Steering, -1 (full left) .. +1 (full right), that turns the nose towards `point` on the
/// ground plane; full lock at `fullLockDegrees` off the nose or more.
float SteerTowards(const DerbyCarPose& car, const Vec3& point, float fullLockDegrees = 35.0f);

/// Signed angle on the ground plane from the car's nose to `point`, degrees, positive to the right.
float BearingTo(const DerbyCarPose& car, const Vec3& point);

/// True when the car is beyond the arena's safe radius and not heading back in: it must turn
/// for the centre before anything else.
bool MustTurnBack(const DerbyArena& arena, const DerbyCarPose& car);

/// Why a car is out of the derby, or None while it still drives.
enum class DerbyOutReason { None, Wrecked, WheelsGone, Stuck };

/// A car's condition as the match reads it.
struct DerbyCarCondition {
  /// Accumulated damage, 0..1 (1 = wrecked: the engine and the running gear are done for).
  float damage = 0;
  /// Wheels still on the car and alive, of `wheelCount`.
  int wheelsLeft = 4;
  int wheelCount = 4;
  /// Seconds the car has stood still (below walking pace) in a row.
  float stuckSeconds = 0;
};

/// Seconds of standing still that put a car out.
inline constexpr float kDerbyStuckLimit = 10.0f;

/// The first reason that puts the car out: wrecked, too few wheels to drive (a car with half
/// its wheels or fewer, a two-wheeler with one), or stuck for kDerbyStuckLimit.
DerbyOutReason DerbyOutCheck(const DerbyCarCondition& c);

const char* DerbyOutReasonName(DerbyOutReason r);

/// Damage a hit does to one car, 0..1: its change of speed in the hit (km/h) beyond a touch,
/// scaled so that a few heavy hits (about five at 40 km/h) wreck a car.
float DerbyHitDamage(float deltaSpeedKmh);

}  // namespace wf
