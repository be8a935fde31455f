// What the world recorder keeps of one physics step. Poses and velocities are kept whole for
// every tracked body at every step (they change at every step); everything else is kept as
// the changes the step made, each with its value before and after, so the record can be
// walked both ways: back (rewind, the start of a replay) and forward again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/quat.h"
#include "platform/math/random.h"
#include "platform/math/vec.h"
#include "platform/physics/body_state.h"
#include "platform/physics/physics_types.h"

namespace wf {

struct BodySample {
  uint32_t track = 0;
  BodyState state;
};

/// A part of a vehicle that moves without a body of its own (wheel views and what turns on
/// them, movable and attached detachable parts), when the step moved it: its local pose before
/// and after, and whether it was then under the parent it was tracked under (a part that has
/// left the vehicle since is shown where that parent put it).
struct ViewPose {
  Vec3 position;
  Quat rotation;
  bool attached = true;
};
struct ViewChange {
  uint32_t track = 0;
  ViewPose before, after;
};

struct VertexChange {
  uint32_t vertex = 0;
  Vec3 before, after;
};

/// The vertices a step moved in one deformable mesh: `count` entries of the step's vertex
/// changes from `first`.
struct MeshChange {
  uint32_t track = 0;
  uint32_t first = 0, count = 0;
};

/// A damageable part's health (glass, lamps, wheels, panels).
struct HealthChange {
  uint32_t track = 0;
  float before = 0.0f, after = 0.0f;
};

struct LampChange {
  uint32_t track = 0;
  bool on = false;  ///< the state after the step (before is the opposite)
};

/// A detachable part: attached (0), loose (1), fallen off (2), with the wear it has left.
struct DetachChange {
  uint32_t track = 0;
  uint8_t before = 0, after = 0;
  float healthBefore = 0.0f, healthAfter = 0.0f;
};

/// A contact that began on a vehicle during the step: what its sound and effects were raised
/// with, to raise them again when a replay passes it.
struct ImpactEvent {
  uint32_t vehicle = 0;
  Collision contact;
};

/// What drove a vehicle's sound at the end of the step: its speed (m/s), its engine's speed
/// (rpm) and load, and each wheel's slip (`slipCount` of the step's slips from `firstSlip`),
/// to drive the sound again in a replay.
struct SoundSample {
  uint32_t vehicle = 0;
  float speed = 0.0f, rpm = 0.0f, load = 0.0f;
  uint32_t firstSlip = 0, slipCount = 0;
};

struct StepRecord {
  uint64_t step = 0;
  /// Game time at the end of the step, s.
  double time = 0.0;
  /// The engine's random numbers after the step.
  Random random;
  std::vector<BodySample> bodies;
  std::vector<ViewChange> views;
  std::vector<VertexChange> vertices;
  std::vector<MeshChange> meshes;
  std::vector<HealthChange> health;
  std::vector<LampChange> lamps;
  std::vector<DetachChange> detach;
  std::vector<ImpactEvent> impacts;
  std::vector<SoundSample> sounds;
  std::vector<float> slips;
  /// The step did something a rewind cannot undo (a body removed from the world, as a car
  /// replaced by a reset): rewinding stops at its end.
  bool irreversible = false;

  void Clear() {
    bodies.clear();
    views.clear();
    vertices.clear();
    meshes.clear();
    health.clear();
    lamps.clear();
    detach.clear();
    impacts.clear();
    sounds.clear();
    slips.clear();
    irreversible = false;
  }
};

}  // namespace wf
