/*
 * Emits, moves and expires CPU particles and works out their current colour, size and place.
 * Update hands the frame delta to Simulate, which first ages the existing particles and then,
 * while playing, emits by time, by distance moved and by burst. These emissions and direct Emit
 * calls pass through QualityCount, which thins them, and EmitOne, which enforces the cap and fills
 * in start values. Play resets the clocks that Simulate advances.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/math/quat.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_world.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

void ParticleBurst::VisitFields(FieldVisitor& f) {
  f("Time", time);
  f("Count", count);
  f("Cycles", cycles);
  f("Interval", interval);
}

void ParticleSystem::VisitFields(FieldVisitor& f) {
  f("Duration", duration);
  f("Looping", looping);
  f("PlayOnAwake", playOnAwake);
  f("StartLifetime", startLifetime);
  f("StartSpeed", startSpeed);
  f("StartSize", startSize);
  f("StartSizeRandom", startSizeRandom);
  f("StartSpeedRandom", startSpeedRandom);
  f("StartColor", startColor);
  f("GravityModifier", gravityModifier);
  f("Drag", drag);
  f("MaxParticles", maxParticles);
  f("SimulationSpace", simulationSpace);
  f("RateOverTime", rateOverTime);
  f("RateOverDistance", rateOverDistance);
  f("Bursts", bursts);
  f("ShapeAngle", shapeAngle);
  f("ShapeRadius", shapeRadius);
  f("ColorOverLifetimeEnd", colorOverLifetimeEnd);
  f("SizeOverLifetimeEnd", sizeOverLifetimeEnd);
  f("Blend", blend);
  f("PlayChildren", playChildren);
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnEnable() { ListAdd(WorldOf(engine()).particles, this); }
void ParticleSystem::OnDisable() { ListRemove(WorldOf(engine()).particles, this); }

std::vector<ParticleSystem*> ParticleSystem::Children() {
  std::vector<ParticleSystem*> out;
  for (ParticleSystem* p : object().GetComponentsInChildren<ParticleSystem>(false))
    if (p != this) out.push_back(p);
  return out;
}

// A system that is already playing keeps its clocks, so a repeated Play does not restart it, yet
// the call still goes on to the children.
void ParticleSystem::Play(bool withChildren) {
  if (!playing_) {
    playing_ = true;
    time_ = 0;
    emitAccumulator_ = 0;
    distanceAccumulator_ = 0;
    // Forgets the old position, so a move made while stopped emits nothing by distance.
    hasLastPosition_ = false;
    burstsDone_.assign(bursts.size(), 0);
  }
  if (withChildren && playChildren)
    for (ParticleSystem* c : Children()) c->Play(false);
}

// Without clear, existing particles live out their time, because Simulate ages them before it
// checks playing_. Unlike Play, this reaches the children whatever playChildren says.
void ParticleSystem::Stop(bool withChildren, bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
  if (withChildren)
    for (ParticleSystem* c : Children()) c->Stop(false, clear);
}

void ParticleSystem::Clear(bool withChildren) {
  particles_.clear();
  if (withChildren)
    for (ParticleSystem* c : Children()) c->Clear(false);
}

namespace {
float ParticleShare() { return std::clamp(QualitySettings::Current().particleScale, 0.0f, 1.0f); }
}  // namespace

int ParticleSystem::QualityCount(int count) {
  // The quality level's share of every emission, the remainder carried to the next, so a
  // steady stream of single particles thins out evenly instead of stopping.
  const float share = ParticleShare();
  if (share >= 1.0f || count <= 0) return count;
  // With a share of 0.6, three calls for one particle bring the carry to 0.6, 1.2 and 0.8, letting
  // out 0, 1 and 0.
  qualityCarry_ += float(count) * share;
  const int n = static_cast<int>(qualityCarry_);
  qualityCarry_ -= float(n);
  return n;
}

void ParticleSystem::Emit(int count) {
  for (int i = QualityCount(count); i > 0; --i) EmitOne(nullptr);
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
  for (int i = QualityCount(count); i > 0; --i) EmitOne(&params);
}

void ParticleSystem::EmitOne(const EmitParams* e) {
  // The cap shrinks with the quality share, 1000 becoming 600 at 0.6, but a positive maxParticles
  // leaves room for at least one. At the cap the new particle is dropped and the old ones stay.
  const int cap =
      maxParticles <= 0 ? 0 : std::max(1, static_cast<int>(std::lround(maxParticles * ParticleShare())));
  if (static_cast<int>(particles_.size()) >= cap) return;
  Random& rnd = engine().Rand();
  Particle p;
  // Cone about the object's forward axis.
  const float ang = rnd.Range(0.0f, shapeAngle) * kDeg2Rad, spin = rnd.Range(0.0f, 2 * kPi);
  const Vec3 localDir{std::sin(ang) * std::cos(spin), std::sin(ang) * std::sin(spin), std::cos(ang)};
  // The square root spreads the starts evenly over the disc instead of crowding them at its
  // centre. Using the same spin as the direction makes a particle fly outward from its own side.
  const Vec3 localOffset = Vec3{std::cos(spin), std::sin(spin), 0} * (shapeRadius * std::sqrt(rnd.Value()));
  const float speed = startSpeed * (1.0f - startSpeedRandom * rnd.Value());
  const bool world = simulationSpace == SimulationSpace::World;
  const Transform& t = transform();
  p.position = world ? t.TransformPoint(localOffset) : localOffset;
  p.velocity = (world ? t.TransformDirection(localDir) : localDir) * speed;
  p.startSize = startSize * (1.0f - startSizeRandom * rnd.Value());
  p.lifetime = startLifetime;
  p.startColor = startColor;
  // Overrides are applied after the random draws, so an emitted particle uses up the same number
  // of draws with or without them.
  if (e) {
    if (e->position) p.position = *e->position;
    if (e->velocity) p.velocity = *e->velocity;
    if (e->startSize) p.startSize = *e->startSize;
    if (e->startLifetime) p.lifetime = *e->startLifetime;
    if (e->startColor) p.startColor = *e->startColor;
  }
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move what exists.
  const Vec3 g = Vec3{0, -9.81f, 0} * gravityModifier;
  // Local particles keep their velocity in the object's axes, so gravity is turned into those
  // axes; otherwise it would tilt with the object.
  const Vec3 gLocal =
      simulationSpace == SimulationSpace::World ? g : transform().InverseTransformDirection(g);
  // Exponential damping makes two half steps slow a particle as much as one whole step.
  const float damp = drag > 0 ? std::exp(-drag * dt) : 1.0f;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gLocal * dt) * damp;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!playing_) return;
  const float before = time_;
  time_ += dt;
  // Rate over time.
  emitAccumulator_ += rateOverTime * dt;
  // Whole particles leave now and the fraction waits: 10 per second over 0.25 s gives 2.5, so 2
  // are emitted and 0.5 is kept.
  const int n = static_cast<int>(emitAccumulator_);
  emitAccumulator_ -= n;
  Emit(n);
  // Rate over distance moved.
  const Vec3 pos = transform().Position();
  if (rateOverDistance > 0) {
    if (hasLastPosition_) distanceAccumulator_ += Vec3::Distance(pos, lastPosition_) * rateOverDistance;
    const int m = static_cast<int>(distanceAccumulator_);
    distanceAccumulator_ -= m;
    Emit(m);
  }
  lastPosition_ = pos;
  hasLastPosition_ = true;
  // Bursts whose time passed in this step.
  burstsDone_.resize(bursts.size(), 0);
  for (size_t i = 0; i < bursts.size(); ++i) {
    const ParticleBurst& b = bursts[i];
    // A cycle count below 1 still fires once. One step can cover several cycles: with time 0,
    // interval 0.1 and 3 cycles, a first step of 0.25 s fires all three.
    while (burstsDone_[i] < std::max(1, b.cycles)) {
      const float at = b.time + burstsDone_[i] * b.interval;
      if (at > time_) break;
      // Cycles that were due before this step, as when a burst is added during play, are counted
      // off without emitting.
      if (at >= before || before == 0) Emit(b.count);
      ++burstsDone_[i];
    }
  }
  if (time_ >= duration) {
    if (looping) {
      // Time past the duration is dropped, and the next step starts from 0 with the bursts ready
      // to fire again.
      time_ = 0;
      burstsDone_.assign(bursts.size(), 0);
    } else {
      playing_ = false;
    }
  }
}

void ParticleSystem::Update() { Simulate(engine().GetTime().DeltaTime()); }

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
  // A lifetime of zero or less counts as fully aged, which avoids a division by zero.
  const float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
  return p.startColor * Color::Lerp(Color::White(), colorOverLifetimeEnd, t);
}

float ParticleSystem::CurrentSize(const Particle& p) const {
  const float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
  return p.startSize * mathf::Lerp(1.0f, sizeOverLifetimeEnd, t);
}

}  // namespace wf
