// CPU particles drawn as camera-facing soft round sprites. Simulates in every frame's update,
// also in headless runs.
#pragma once

#include <optional>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vec.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace wf {

enum class SimulationSpace { Local = 0, World = 1 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(SimulationSpace) { return static_cast<int>(SimulationSpace::World); }

struct ParticleBurst {
  float time = 0;  ///< seconds after Play
  int count = 10;
  int cycles = 1;
  float interval = 0.1f;
  void VisitFields(FieldVisitor& f);
};

/// Per-particle overrides for Emit; unset values come from the system's start values.
struct EmitParams {
  std::optional<Vec3> position;  ///< in the system's simulation space
  std::optional<Vec3> velocity;
  std::optional<float> startSize;
  std::optional<float> startLifetime;
  std::optional<Color> startColor;
};

struct Particle {
  Vec3 position;  ///< simulation space
  Vec3 velocity;
  float startSize = 1;
  float lifetime = 1;
  float age = 0;
  Color startColor = Color::White();
};

class ParticleSystem : public Component {
 public:
  float duration = 5.0f;
  bool looping = true;
  bool playOnAwake = true;
  float startLifetime = 2.0f;
  float startSpeed = 3.0f;
  float startSize = 0.5f;
  float startSizeRandom = 0.3f;  ///< 0..1 share the size may vary by
  float startSpeedRandom = 0.3f;
  Color startColor = Color::White();
  float gravityModifier = 0.0f;  ///< times 9.81 m/s^2 downwards
  float drag = 0.0f;             ///< per second
  int maxParticles = 1000;
  SimulationSpace simulationSpace = SimulationSpace::World;
  float rateOverTime = 10.0f;     ///< particles per second
  float rateOverDistance = 0.0f;  ///< particles per metre moved
  std::vector<ParticleBurst> bursts;
  float shapeAngle = 25.0f;  ///< cone half angle about the object's forward, degrees
  float shapeRadius = 0.1f;
  /// Colour over life: multiplied from startColor at birth to this at death.
  Color colorOverLifetimeEnd{1, 1, 1, 0};
  float sizeOverLifetimeEnd = 1.0f;  ///< size multiplier at death (1 at birth)
  BlendMode blend = BlendMode::Transparent;
  bool playChildren = true;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  void Emit(int count);
  void Emit(const EmitParams& params, int count);
  bool IsPlaying() const { return playing_; }
  /// Playing or still has particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& Particles() const { return particles_; }
  /// World position of a particle (local-space systems follow their object).
  Vec3 WorldPosition(const Particle& p) const;
  /// Current colour and size of a particle after the over-life changes.
  Color CurrentColor(const Particle& p) const;
  float CurrentSize(const Particle& p) const;
  /// Advances by dt seconds (Update calls it with the frame delta).
  void Simulate(float dt);

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  std::vector<ParticleSystem*> Children();
  void EmitOne(const EmitParams* params);
  /// How many of `count` particles the current quality level lets out.
  int QualityCount(int count);

  std::vector<Particle> particles_;
  bool playing_ = false;
  float time_ = 0;
  float emitAccumulator_ = 0;
  float distanceAccumulator_ = 0;
  float qualityCarry_ = 0;  ///< the fraction of a particle the quality level held back
  Vec3 lastPosition_;
  bool hasLastPosition_ = false;
  std::vector<int> burstsDone_;
};

}  // namespace wf
