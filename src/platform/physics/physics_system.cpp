/*
 * Gives an engine one PhysicsWorld and forwards settings, layer filtering, queries and the frame
 * hooks to it. The static Physics functions find the current engine's system, creating it on first
 * use, and return a neutral result when no engine is current. Layer filtering is held as 32 masks
 * of 32 bits in the world; code that edits them calls ApplyLayerMatrix afterwards. BeginFrame
 * restores the exact poses that AfterFixedSteps replaced with display poses, so simulation and
 * game code start from the real state.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"

namespace wf {

PhysicsSystem::PhysicsSystem(Engine& engine)
    : engine_(&engine), world_(std::make_unique<PhysicsWorld>(engine)) {
  std::string text;
  const std::string path = "resources/PhysicsSettings.json";
  // Reading the text only tests whether the file exists. If it is missing, or cannot be loaded as
  // settings, the world keeps its own defaults.
  if (!engine.Assets().ReadText(path, text)) return;  // no project settings: defaults
  if (auto settings = engine.Assets().Load<PhysicsSettings>(path)) Apply(*settings);
}

void PhysicsSystem::Apply(const PhysicsSettings& settings) {
  world_->gravity = settings.gravity;
  // All layers collide to begin with, so pairs ignored by earlier settings do not linger.
  for (auto& m : world_->layerMask) m = 0xffffffffu;
  for (const auto& p : settings.ignoredLayerPairs) {
    if (p.a < 0 || p.a > 31 || p.b < 0 || p.b > 31) {
      log::Warning("[PhysicsSettings] layer pair ({0}, {1}) out of 0..31 ignored", p.a, p.b);
      continue;
    }
    // Both directions are cleared to keep the matrix symmetric: the pair (3, 8) clears bit 8 of
    // mask 3 and bit 3 of mask 8.
    world_->layerMask[p.a] &= ~(1u << p.b);
    world_->layerMask[p.b] &= ~(1u << p.a);
  }
  world_->ApplyLayerMatrix();
  // The solver gets at least one iteration, even if the settings say zero or less.
  world_->Bullet().getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(Engine& engine) {
  if (PhysicsSystem* s = engine.Get<PhysicsSystem>()) return *s;
  return engine.AddSubsystem<PhysicsSystem>(engine);
}

Vec3 PhysicsSystem::Gravity() const { return world_->gravity; }
void PhysicsSystem::SetGravity(const Vec3& g) { world_->gravity = g; }

// Layers outside 0..31 are ignored without a message. Both masks change together because
// GetLayerCollision reads only the first layer's mask.
void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (collide) {
    world_->layerMask[a] |= 1u << b;
    world_->layerMask[b] |= 1u << a;
  } else {
    world_->layerMask[a] &= ~(1u << b);
    world_->layerMask[b] &= ~(1u << a);
  }
  world_->ApplyLayerMatrix();
}

bool PhysicsSystem::GetLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (world_->layerMask[a] >> b) & 1u;
}

LayerSet PhysicsSystem::CollisionMask(int layer) const {
  return layer < 0 || layer > 31 ? LayerSet() : LayerSet(world_->layerMask[layer]);
}

// A pair collides only if both input masks agree: if mask 2 contains layer 5 but mask 5 lacks
// layer 2, the pair is off. Each visit writes just a's side, and the mirrored visit reaches the
// same answer for the other, so the result is symmetric even when the input is not.
void PhysicsSystem::SetCollisionMatrix(const uint32_t masks[32]) {
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) {
      const bool on = ((masks[a] >> b) & 1u) && ((masks[b] >> a) & 1u);
      if (on)
        world_->layerMask[a] |= 1u << b;
      else
        world_->layerMask[a] &= ~(1u << b);
    }
  world_->ApplyLayerMatrix();
}

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerSet layers,
                            RaycastHit& hit) const {
  return world_->Raycast(origin, direction, maxDistance, layers.bits, hit);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Vec3& origin, const Vec3& direction,
                                                  float maxDistance, LayerSet layers) const {
  return world_->RaycastAll(origin, direction, maxDistance, layers.bits);
}

bool PhysicsSystem::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                               LayerSet layers, RaycastHit& hit) const {
  return world_->SphereCast(origin, radius, direction, maxDistance, layers.bits, hit);
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vec3& centre, float radius, LayerSet layers) const {
  return world_->OverlapSphere(centre, radius, layers.bits);
}

// The world is brought up to date first, so that ground added or changed since the last step is in
// place before its bounds are measured.
float PhysicsSystem::KillHeight() const {
  world_->PrepareForQuery();
  return world_->KillHeight();
}
int PhysicsSystem::AddLeftLevelHandler(std::function<void(RigidBody&)> handler) {
  return world_->AddLeftLevelHandler(std::move(handler));
}
void PhysicsSystem::RemoveLeftLevelHandler(int id) { world_->RemoveLeftLevelHandler(id); }
void PhysicsSystem::FixedStep(float dt) { world_->Step(dt); }
void PhysicsSystem::AfterFixedStep() { world_->Deliver(); }

void PhysicsSystem::BeginFrame() { world_->RestorePhysicsPoses(); }

void PhysicsSystem::AfterFixedSteps() {
  const Time& t = engine_->GetTime();
  // The leftover is the time since the last fixed step: at 10.013 s with the last step at 10.000 s
  // it is 0.013 s, or 0.65 of a 0.02 s step.
  world_->Interpolate(static_cast<float>(t.TimeD() - t.FixedTime()), t.FixedDeltaTime());
}

// ---- queries on the current engine ----------------------------------------------------

namespace {
// Null when no engine is current, which the callers below check. Otherwise the system is created
// if the engine has none yet.
PhysicsSystem* Current() {
  Engine* e = Engine::Current();
  return e ? &PhysicsSystem::Of(*e) : nullptr;
}
}  // namespace

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerSet layers,
                      RaycastHit& hit) {
  PhysicsSystem* s = Current();
  return s && s->Raycast(origin, direction, maxDistance, layers, hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            LayerSet layers) {
  PhysicsSystem* s = Current();
  return s ? s->RaycastAll(origin, direction, maxDistance, layers) : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                         LayerSet layers, RaycastHit& hit) {
  PhysicsSystem* s = Current();
  return s && s->SphereCast(origin, radius, direction, maxDistance, layers, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& centre, float radius, LayerSet layers) {
  PhysicsSystem* s = Current();
  return s ? s->OverlapSphere(centre, radius, layers) : std::vector<Collider*>{};
}

Vec3 Physics::Gravity() {
  PhysicsSystem* s = Current();
  // Without an engine callers still get ordinary earth gravity rather than zero.
  return s ? s->Gravity() : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& g) {
  if (PhysicsSystem* s = Current()) s->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  // The sense flips here: ignoring a pair means switching its collision off.
  if (PhysicsSystem* s = Current()) s->SetLayerCollision(a, b, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsSystem* s = Current();
  // Layers out of range count as not colliding, so they are reported as ignored; without an engine
  // the answer is false.
  return s && !s->GetLayerCollision(a, b);
}

Object* RaycastHit::object() const { return collider ? &collider->object() : nullptr; }

}  // namespace wf
