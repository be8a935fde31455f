// Vehicle effects: surface particles thrown by the wheels (whatever the wheel's ground record
// names), skid trails behind slipping wheels, collision bursts chosen by the layer hit and the
// impact strength. CarVFX adds exhaust smoke while the engine pulls.
//
// Skid trails are pooled. A trail is active while a wheel draws it, then fading: handed to a
// root object of its own ("Effects for <vehicle>") so it stays where it was drawn while its
// points fade, and finally free, waiting in a queue for the next wheel that starts to slip.
// That root and its trails outlive the vehicle: skid marks stay on the road after a car is
// removed.
#pragma once

#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace wf {

class ParticleSystem;
class TrailRenderer;
class VehicleController;
class CarController;
class Wheel;
struct Collision;
struct GroundConfig;

/// One row of the collision table: Min inclusive, Max exclusive.
struct CollissionParticles {
  Ref<ParticleSystem> Particles;
  LayerSet CollisionLayer;
  float MinMagnitudeCollision = 0.0f;
  float MaxMagnitudeCollision = 0.0f;
  void VisitFields(FieldVisitor& f);
};

class VehicleVFX : public Component {
 public:
  /// Height of a trail above the bottom of its wheel, metres.
  static constexpr float OffsetHitHeightForTrail = 0.05f;

  // Authored.
  float MinTimeBetweenCollisions = 0.1f;
  Ref<ParticleSystem> DefaultCollisionParticles;
  std::vector<CollissionParticles> CollisionParticlesList;
  /// Template skid trail; hidden at creation.
  Ref<TrailRenderer> TrailRef;

  // Run-time state.
  Ref<VehicleController> Vehicle;
  /// The trail each wheel draws now (none while it does not slip).
  std::unordered_map<const Wheel*, Ref<TrailRenderer>> ActiveTrails;
  std::deque<Ref<TrailRenderer>> FreeTrails;
  /// Root object that holds this vehicle's trails.
  Ref<Object> ParentForEffects;
  float LastCollisionTime = 0.0f;

  void UpdateTrail(Wheel& wheel, bool hasSlip);
  TrailRenderer* GetTrail(const Vec3& startPos);
  /// Hands the trail to ParentForEffects, waits its lifetime, then queues it as free.
  void SetTrailAsFree(TrailRenderer& trail);
  void ResetAllTrails();
  void PlayCollisionParticles(VehicleController* vehicle, const Collision& contact);
  void CollisionStay(VehicleController* vehicle, const Collision& contact);
  ParticleSystem* GetParticlesForCollision(int layer, float collisionMagnitude) const;
  /// The active trail of a wheel, or nullptr.
  TrailRenderer* ActiveTrail(const Wheel& wheel) const;
  /// Trails made so far (active, fading and free).
  int TrailsCreated() const { return trailsCreated_; }

  /// Strength of a surface emission: r × temperature factor × speed factor.
  static float SurfaceStrength(const GroundConfig& ground, float r, bool slipping, float wheelTemperature,
                               float vehicleSpeed);

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void Update() override;

 protected:
  bool setUp_ = false;

 private:
  FrameTask ReleaseTrail(Ref<TrailRenderer> trail);
  void EmitSurface(Wheel& wheel, float r, bool slipping, float speed);

  int trailsCreated_ = 0;
};

class CarVFX : public VehicleVFX {
 public:
  std::vector<Ref<ParticleSystem>> ExhaustParticles;
  Ref<CarController> Car;

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void Update() override;
};

}  // namespace wf
