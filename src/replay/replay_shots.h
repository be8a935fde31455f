// The cut cameras of an instant replay: where each shot puts the camera for a car pose, and
// which shot the replay shows when. Pure functions of their inputs, so a replay looks the same
// every time it is played, at any speed.
//
//   chase      behind and above the car, looking at it
//   trackside  a fixed point beside the car's path near the impact, turning to follow it
//   orbit      circling the impact point on the side the car came from, while the wreck
//              comes to rest
//   bumper     on the car's nose, looking ahead (the last metres before the hit)
#pragma once

#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace wf {

enum class ReplayShot { Chase = 0, Trackside = 1, Orbit = 2, Bumper = 3 };
constexpr int kReplayShotCount = 4;
const char* ReplayShotName(ReplayShot shot);

struct ShotInput {
  Vec3 carPosition;
  Quat carRotation;
  /// Half the car's length, metres (the bumper camera sits just ahead of it).
  float carHalfLength = 2.3f;
  /// Where and in which direction (world, unit) the car hit; the car's pose at the start
  /// of the replay when nothing was hit.
  Vec3 impactPoint;
  Vec3 impactDirection{0, 0, 1};
  /// Seconds of replay time since the replay began.
  float time = 0.0f;
};

struct ShotPose {
  Vec3 position;
  Quat rotation;
  /// Vertical field of view, degrees.
  float fieldOfView = 55.0f;
};

ShotPose ShotFor(ReplayShot shot, const ShotInput& in);

/// The shot the cut sequence shows `sinceImpact` seconds after the impact (negative before it):
/// chase, then bumper for the last metres, trackside across the impact, orbit after it.
ReplayShot ScheduledShot(float sinceImpact);

}  // namespace wf
