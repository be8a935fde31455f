// A rigid body's motion as the physics library holds it, taken and put back bit for bit: the
// pose of its centre of mass, its velocities, whether it sleeps (and how long it has been
// still) and its object's local pose as the transform shows it. Rewinding time puts recorded
// states back; nothing else should need it. (The pose before the last step, which only the
// display interpolates from until the next step sets it again, is put back as the pose
// itself.)
//
// What it does not hold: the library's contact caches (the points of each touching pair and
// their impulses of the last step, which warm-start the next solve). A restored body keeps
// the caches it has, so the steps after a restore can differ from the steps that followed
// the same state the first time, by the rounding of the first solves.
#pragma once

#include <cstdint>

#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace wf {

class RigidBody;

struct BodyState {
  /// Centre-of-mass frame: rotation rows and origin, world space.
  float basis[9] = {};
  Vec3 origin;
  /// m/s and rad/s, world space.
  Vec3 linear, angular;
  /// Seconds the body has been still (it falls asleep after a while).
  float stillTime = 0.0f;
  int16_t activation = 0;
  bool outOfLevel = false;
  /// The object's pose in its parent (the world for a root), as its transform shows it.
  Vec3 localPosition;
  Quat localRotation;
};

/// False when the body is not in a physics world yet (disabled, or never stepped).
bool CaptureBodyState(const RigidBody& body, BodyState& out);
/// Puts a captured state back; false (and nothing changed) when the body is not in a world.
bool RestoreBodyState(RigidBody& body, const BodyState& state);

}  // namespace wf
