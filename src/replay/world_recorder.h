// The world recorder: the last seconds of a level (20 by default) in memory, one record per
// physics step, for instant replays and for rewinding time.
//
// Kept per step: every tracked body's motion whole (pose, velocities, sleep; see BodyState),
// the local pose of each vehicle part that moves without a body of its own (wheel views,
// movable and detachable parts), and as changes with their before and after values: the
// vertices each dent moved (never whole meshes), the health of damageable parts (glass,
// lamps, wheels), lamps switched, detachable parts coming loose or falling off, and the
// contacts that began on vehicles (what their sound and effects are raised with); and what
// drives each vehicle's sound (speed, engine, wheel slip). The oldest
// step is dropped as each new one comes, and storage is reused, so memory stops growing once
// the window is full (BytesUsed reports it).
//
// Walking the record (world_playback.cpp): ShowStep puts the world as it was at the end of a
// recorded step, undoing or redoing the changes in between; RestoreStep does so for good and
// forgets the steps after it, so that play goes on from there.
//
// What is tracked is found by a pass over the scene (see kRescanSteps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/scene/ref.h"
#include "replay/world_record.h"

namespace wf {

class RigidBody;
class Object;
class VehicleController;
class CarController;
class VehicleDamageController;
class DamageableObject;
class DetachableObject;
class LightObject;
struct DamageMeshData;

class WorldRecorder : public Subsystem {
 public:
  /// A pass over the whole scene every kRescanSteps steps (bodies added to objects already
  /// there) and when a part comes loose or a wheel comes off; a look under the new roots
  /// whenever the number of roots changes (a vehicle spawned).
  static constexpr int kRescanSteps = 250;

  /// Keeps `seconds` of game time at the engine's physics step.
  explicit WorldRecorder(Engine& engine, float seconds = 20.0f);
  ~WorldRecorder() override;

  /// The engine's recorder, or nullptr.
  static WorldRecorder* Of(Engine& engine) { return engine.Get<WorldRecorder>(); }

  /// While off, steps are not recorded (replays and rewinds run with time stopped anyway).
  void SetRecording(bool on) { recording_ = on; }
  bool Recording() const { return recording_; }

  // --- the record ------------------------------------------------------------------------

  bool Empty() const { return count_ == 0; }
  size_t StepCount() const { return count_; }
  size_t Capacity() const { return ring_.size(); }
  /// Step numbers count from 1 at the first recorded step.
  uint64_t OldestStep() const;
  uint64_t NewestStep() const;
  /// The oldest step a rewind can restore exactly: after the last step that removed a body
  /// from the world.
  uint64_t RewindFloor() const;
  /// The record of a step in [OldestStep, NewestStep]; nullptr otherwise.
  const StepRecord* At(uint64_t step) const;
  /// Seconds of game time the record covers.
  double RecordedSeconds() const;
  /// Bytes held by the record and its tracking tables.
  size_t BytesUsed() const;
  /// Tracked bodies, parts, meshes (for tests and the developer's figures).
  size_t TrackedBodies() const { return bodies_.size(); }
  size_t TrackedMeshes() const { return meshes_.size(); }
  size_t TrackedViews() const { return views_.size(); }
  /// Passes over the scene so far.
  uint64_t Scans() const { return scans_; }

  /// The vehicle of an impact's track; nullptr once it is gone.
  VehicleController* VehicleOf(uint32_t track) const;
  /// The step the world shows: the newest while recording, the one walked to otherwise.
  uint64_t ShownStep() const { return shown_; }

  // --- walking (world_playback.cpp) ----------------------------------------------------------

  /// Shows the world as it was at the end of `step` (clamped to the record): every tracked
  /// body's motion, part poses, dents, health of glass and lamps, lamps. Parts that came
  /// loose or off and wheels knocked off since stay so (shown in their place then): they could
  /// not come off again on the way forward. Time stays stopped; the record is kept.
  void ShowStep(uint64_t step);
  /// After ShowStep(step): shows the bodies at the root of the scene a fraction `t` (0..1) of
  /// the way to the next step (smooth slow motion). Transforms only: the next ShowStep puts
  /// the bodies back exactly.
  void ShowBetween(uint64_t step, float t);
  /// Puts the world as it was at the end of `step` for good, loose and fallen parts and
  /// knocked-off wheels back as they were, and play goes on from there: the record after
  /// `step` is dropped and the engine's random numbers are as they were then. `step` is first clamped to
  /// [RewindFloor, NewestStep].
  void RestoreStep(uint64_t step);

  // --- the frame -----------------------------------------------------------------------------

  void AfterFixedStep() override;
  void OnSceneUnloading(Scene& scene) override;

  /// Finds what to track now: in the whole scene, or under roots not seen before.
  void Rescan(bool full = true);

 private:
  struct BodyTrack {
    Ref<RigidBody> body;
    bool alive = true;
  };
  struct HealthTrack {
    Ref<DamageableObject> part;
    float health = 0.0f;
    bool isWheel = false;
  };
  struct LampTrack {
    Ref<LightObject> lamp;
    bool on = false;
  };
  struct DetachTrack {
    Ref<DetachableObject> part;
    uint8_t state = 0;
    float health = 0.0f;
    /// The state at the step shown (walking leaves loose parts loose).
    uint8_t shown = 0;
  };
  struct MeshTrack {
    Ref<VehicleDamageController> controller;
    size_t record = 0;
  };
  struct VehicleTrack {
    Ref<VehicleController> vehicle;
    /// The same vehicle when it is a car (its engine drives the sound).
    Ref<CarController> car;
  };

  StepRecord& PushStep();
  StepRecord* Mutable(uint64_t step);
  void TrackComponents(Object& object);
  void TrackTree(Object& root);
  uint32_t TrackBody(RigidBody& body);
  void TrackView(Object& object);
  void TrackVehicle(VehicleController& vehicle);
  void TrackDamage(VehicleDamageController& controller);
  void OnMeshRebuilding(VehicleDamageController& controller, const DamageMeshData& record);
  void Capture(StepRecord& rec);
  void CaptureSounds(StepRecord& rec);
  void Clear();

  // world_playback.cpp
  void Walk(uint64_t step, bool restoring);
  void Undo(const StepRecord& rec);
  void Redo(const StepRecord& rec);
  void WriteVertices(const StepRecord& rec, bool forward);
  void ShowPoses(const StepRecord& rec);
  void WriteViews();
  /// A wheel that is off the vehicle now: walking shows it, only restoring puts it back.
  bool WheelIsOff(const HealthChange& h) const;
  /// Restoring: parts that came loose or fell off and wheels knocked off after `step` are
  /// put back as they were at its end.
  void UndoLosses(uint64_t step);
  /// A body the rewind takes away with the part it belongs to (not a lost body).
  void ForgetBody(RigidBody* body);
  void RebuildTouchedMeshes();
  /// The tracks' last known values from the world as it is now.
  void SyncTracks();

  Engine& engine_;
  /// Whether the recorder (not a callback it left behind) still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool recording_ = true;
  bool rescanSoon_ = true;
  int stepsSinceScan_ = 0;
  size_t rootsAtScan_ = 0;
  std::unordered_map<const Object*, Ref<Object>> knownRoots_;
  uint64_t scans_ = 0;

  std::vector<StepRecord> ring_;
  size_t head_ = 0, count_ = 0;
  uint64_t nextStep_ = 1;
  uint64_t shown_ = 0;

  std::vector<BodyTrack> bodies_;
  struct ViewTrack {
    Ref<Object> object;
    /// The parent it was tracked under (none for a root).
    Ref<Object> parent;
    /// The pose last recorded, or walked to.
    ViewPose pose;
    /// It moves on a body of its own now (a loose part): the body's record holds its pose.
    bool onBody = false;
    /// Walked to since the transforms were last written.
    bool dirty = false;
  };
  std::vector<ViewTrack> views_;
  std::vector<HealthTrack> health_;
  std::vector<LampTrack> lamps_;
  std::vector<DetachTrack> detach_;
  std::vector<MeshTrack> meshes_;
  std::vector<VehicleTrack> vehicles_;
  /// Tracked component or object -> its track, per kind of track.
  enum Kind { kBodies, kViews, kParts, kLamps, kDetach, kVehicles, kDamage, kKinds };
  std::unordered_map<const void*, uint32_t> known_[kKinds];
  std::vector<Ref<VehicleDamageController>> damage_;
  std::map<std::pair<const VehicleDamageController*, size_t>, uint32_t> meshIndex_;

  /// Gathered from callbacks during a step, moved into its record.
  std::vector<VertexChange> pendingVertices_;
  std::vector<MeshChange> pendingMeshes_;
  std::vector<ImpactEvent> pendingImpacts_;
  /// Walking: meshes whose vertices were written, to rebuild once at the end.
  std::vector<uint32_t> touchedMeshes_;
  /// Walking: bodies the step shown has a record of.
  std::vector<bool> sampled_;
  bool walking_ = false;
};

}  // namespace wf
