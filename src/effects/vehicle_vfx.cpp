/*
 * Drives wheel particles, skid trails and collision bursts from the vehicle's state. Awake finds
 * the vehicle, hooks its reset and collision callbacks and sets setUp_, without which Update does
 * nothing. Each frame Update emits surface particles for wheels on the ground and tells
 * UpdateTrail whether a wheel slips. A trail comes from FreeTrails or a new copy into the wheel's
 * slot in ActiveTrails, and returns to the queue through ReleaseTrail once it has faded. CarVFX
 * runs the base steps first, then adds its own.
 */
#include "effects/vehicle_vfx.h"

#include <algorithm>
#include <cmath>

#include "core/math_extentions.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "platform/scene/transform.h"
#include "vehicle/car_controller.h"
#include "vehicle/ground_config.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {

// The body's layer comes before the collider's; the layer stored in the contact serves when
// neither reference is alive.
int HitLayer(const Collision& c) {
  if (RigidBody* rb = c.rigidbody.Get()) return rb->object().Layer();
  if (Collider* col = c.collider.Get()) return col->object().Layer();
  return c.layer;
}

/// The colour as 8 bits per channel would carry it.
Color Quantized(const Color& c) {
  // 0.5 becomes 127.5, rounds to 128 and comes back as about 0.502.
  auto q = [](float v) { return std::round(MathExtentions::Clamp(v) * 255.0f) / 255.0f; };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

}  // namespace

void CollissionParticles::VisitFields(FieldVisitor& f) {
  f("Particles", Particles);
  f("CollisionLayer", CollisionLayer);
  f("MinMagnitudeCollision", MinMagnitudeCollision);
  f("MaxMagnitudeCollision", MaxMagnitudeCollision);
}

void VehicleVFX::VisitFields(FieldVisitor& f) {
  Component::VisitFields(f);
  f("MinTimeBetweenCollisions", MinTimeBetweenCollisions);
  f("DefaultCollisionParticles", DefaultCollisionParticles);
  f("CollisionParticlesList", CollisionParticlesList);
  f("TrailRef", TrailRef);
}

void VehicleVFX::Awake() {
  // Done before the vehicle check, so the template is hidden even when set-up fails.
  if (TrailRenderer* t = TrailRef.Get()) t->object().SetActive(false);
  Vehicle = object().GetComponentInParent<VehicleController>();
  if (!Vehicle) {
    log::Error("[{0}] VehicleVFX without VehicleController in parent", object().Name());
    SetEnabled(false);
    return;
  }
  // The vehicle's callback lists die with the vehicle, and so does this component; the
  // guard covers a component removed on its own.
  Ref<VehicleVFX> self(this);
  Vehicle->ResetVehicleAction.Add([self] {
    if (VehicleVFX* s = self.Get(); s && s->Enabled()) s->ResetAllTrails();
  });
  Vehicle->CollisionAction.Add([self](VehicleController* v, const Collision& c) {
    if (VehicleVFX* s = self.Get(); s && s->Enabled()) s->PlayCollisionParticles(v, c);
  });
  Vehicle->CollisionStayAction.Add([self](VehicleController* v, const Collision& c) {
    if (VehicleVFX* s = self.Get(); s && s->Enabled()) s->CollisionStay(v, c);
  });
  ParentForEffects = CreateObject("Effects for " + Vehicle->object().Name());
  ActiveTrails.clear();
  for (const Ref<Wheel>& w : Vehicle->Wheels)
    if (w) ActiveTrails[w.Get()] = nullptr;
  // Stays false after the early return above; CarVFX::Awake reads it to tell whether the base
  // set-up succeeded.
  setUp_ = true;
}

// A wheel rolling at speed 15 on speed-dependent ground gets the factor 15 / 30 = 0.5; with r =
// 0.8 and a temperature factor of 0.5 the result is 0.2. From 30 upwards the speed factor stays 1,
// and a slipping wheel ignores speed.
float VehicleVFX::SurfaceStrength(const GroundConfig& ground, float r, bool slipping, float wheelTemperature,
                                  float vehicleSpeed) {
  const float temperature = ground.TemperatureDependent ? wheelTemperature : 1.0f;
  const float speed =
      (!slipping && ground.SpeedDependent) ? MathExtentions::Clamp(vehicleSpeed / 30.0f) : 1.0f;
  return r * temperature * speed;
}

void VehicleVFX::EmitSurface(Wheel& wheel, float r, bool slipping, float speed) {
  const GroundConfig* ground = wheel.CurrentGroundConfig();
  if (!ground) return;
  ParticleSystem* system = (slipping ? ground->SlipParticles : ground->IdleParticles).Get();
  if (!system) return;
  const float k = SurfaceStrength(*ground, r, slipping, wheel.WheelTemperature(), speed);
  const WheelHit hit = wheel.GetHit();
  const Vec3 wheelPos = wheel.transform().Position();
  Vec3 position{wheelPos.x, hit.point.y, wheelPos.z};
  Vec3 velocity = hit.sidewaysDir * hit.sidewaysSlip - hit.forwardDir * hit.forwardSlip;
  // A system that simulates in local space takes positions and velocities in its own frame, so the
  // world values are converted first.
  if (system->simulationSpace == SimulationSpace::Local) {
    position = system->transform().InverseTransformPoint(position);
    velocity = system->transform().InverseTransformDirection(velocity);
  }
  EmitParams p;
  p.position = position;
  p.velocity = velocity;
  // The size never drops below 1, while the lifetime has no floor: k = 0.2 with a start size and
  // start lifetime of 2 gives size 1 and lifetime 0.4.
  p.startSize = std::max(1.0f, k * system->startSize);
  p.startLifetime = k * system->startLifetime;
  p.startColor = Quantized(system->startColor);
  system->Emit(p, 1);
}

void VehicleVFX::Update() {
  VehicleController* vehicle = Vehicle.Get();
  if (!setUp_ || !vehicle) return;
  // One draw per frame, shared by all wheels.
  const float r = engine().Rand().Value();
  const bool visible = vehicle->VehicleIsVisible();
  const float speed = vehicle->CurrentSpeed();
  for (const Ref<Wheel>& entry : vehicle->Wheels) {
    Wheel* wheel = entry.Get();
    if (!wheel) continue;
    // A track's slew is not a tyre's slide: it throws what rolling over the ground throws.
    const bool slipping = !wheel->Track && (wheel->HasForwardSlip() || wheel->HasSideSlip());
    const bool alive = !wheel->IsDead();
    // A wheel in the air keeps its last surface record but has no contact to throw from.
    if (alive && visible && wheel->IsGrounded()) EmitSurface(*wheel, r, slipping, speed);
    // Called for dead and airborne wheels too, because only a call with false releases the trail
    // they were drawing.
    UpdateTrail(*wheel, alive && !wheel->StopEmitFX() && wheel->IsGrounded() && slipping);
  }
}

TrailRenderer* VehicleVFX::ActiveTrail(const Wheel& wheel) const {
  auto it = ActiveTrails.find(&wheel);
  return it == ActiveTrails.end() ? nullptr : it->second.Get();
}

void VehicleVFX::UpdateTrail(Wheel& wheel, bool hasSlip) {
  // A reference, so the assignments below change the map; a wheel without an entry gets an empty
  // one. A slot whose trail was destroyed also reads as empty and is filled again.
  Ref<TrailRenderer>& slot = ActiveTrails[&wheel];
  if (!hasSlip) {
    if (slot) {
      SetTrailAsFree(*slot);
      slot = nullptr;
    }
    return;
  }
  // Where the trail is drawn is looked up only for a wheel that draws one (most wheels grip).
  const Vec3 viewPos =
      wheel.WheelView ? wheel.WheelView->transform().Position() : wheel.transform().Position();
  // With a radius of 0.35 the offset is 0.05 - 0.35 = -0.30, so the trail sits 0.30 below the
  // view's position along the wheel's up axis.
  const Vec3 bottom = viewPos + wheel.transform().Up() * (OffsetHitHeightForTrail - wheel.Radius());
  if (!slot) {
    TrailRenderer* trail = GetTrail(bottom);
    // The slot stays empty, so the next slipping frame tries again.
    if (!trail) return;
    trail->transform().SetParent(&wheel.transform(), true);
    slot = trail;
  } else {
    slot->transform().SetPosition(bottom);
  }
}

// Takes the trail freed longest ago and copies the template only when the queue holds no live one,
// so the pool grows only while its trails are all active or fading.
TrailRenderer* VehicleVFX::GetTrail(const Vec3& startPos) {
  TrailRenderer* trail = nullptr;
  while (!trail && !FreeTrails.empty()) {
    trail = FreeTrails.front().Get();  // a trail destroyed from outside is skipped
    FreeTrails.pop_front();
  }
  if (!trail) {
    TrailRenderer* ref = TrailRef.Get();
    if (!ref || !ParentForEffects) return nullptr;
    Object* copy = Instantiate(ref->object(), ParentForEffects.Get());
    trail = copy ? copy->GetComponent<TrailRenderer>() : nullptr;
    if (!trail) return nullptr;
    ++trailsCreated_;
  }
  // The move comes before Clear, so that points from the trail's earlier place cannot join up with
  // the new start.
  trail->transform().SetPosition(startPos);
  trail->object().SetActive(true);
  trail->Clear();
  trail->emitting = true;
  return trail;
}

// Callers empty the wheel's slot right after this: a trail handed over twice would be queued twice
// and could end up on two wheels.
void VehicleVFX::SetTrailAsFree(TrailRenderer& trail) { StartTask(ReleaseTrail(Ref<TrailRenderer>(&trail))); }

FrameTask VehicleVFX::ReleaseTrail(Ref<TrailRenderer> trail) {
  if (!trail) co_return;
  if (ParentForEffects) trail->transform().SetParent(&ParentForEffects->transform(), true);
  // Stays where it was drawn; no new points while it fades.
  trail->emitting = false;
  // During this wait the trail is in neither ActiveTrails nor FreeTrails, so no wheel can pick it
  // up while it fades.
  co_await WaitSeconds{trail->time};
  // The trail may have been destroyed during the wait, so the reference is tested again.
  if (!trail) co_return;
  trail->Clear();
  trail->object().SetActive(false);
  FreeTrails.push_back(trail);
}

// Trails still being drawn fade out as usual instead of vanishing at once; a wheel that keeps
// slipping starts a new one at its next update.
void VehicleVFX::ResetAllTrails() {
  VehicleController* vehicle = Vehicle.Get();
  if (!vehicle) return;
  for (const Ref<Wheel>& entry : vehicle->Wheels) {
    Wheel* wheel = entry.Get();
    if (!wheel) continue;
    auto it = ActiveTrails.find(wheel);
    if (it == ActiveTrails.end() || !it->second) continue;
    SetTrailAsFree(*it->second);
    it->second = nullptr;
  }
}

// The first matching row wins, so the order of the list matters. With rows 0 to 5 and 5 to 20 for
// one layer, a strength of 5 picks the second. A matching row without particles returns nullptr,
// not the default.
ParticleSystem* VehicleVFX::GetParticlesForCollision(int layer, float collisionMagnitude) const {
  for (const CollissionParticles& row : CollisionParticlesList)
    if (MaskExtentions::LayerInMask(row.CollisionLayer, layer) &&
        collisionMagnitude >= row.MinMagnitudeCollision && collisionMagnitude < row.MaxMagnitudeCollision)
      return row.Particles.Get();
  return DefaultCollisionParticles.Get();
}

void VehicleVFX::PlayCollisionParticles(VehicleController* vehicle, const Collision& contact) {
  if (!vehicle || !vehicle->VehicleIsVisible()) return;
  const float now = engine().GetTime().Now();
  if (now - LastCollisionTime < MinTimeBetweenCollisions) return;
  // Recorded before the contact count and the particle system are checked, so a report that shows
  // nothing still starts the waiting time.
  LastCollisionTime = now;
  if (contact.ContactCount() == 0) return;
  const Vec3 v = contact.relativeVelocity;
  // The part of the impact speed along the first contact's normal: a velocity of (3, 0, 4) against
  // the normal (0, 0, 1) gives 5 × 0.8 = 4, and a pure graze gives 0.
  const float strength = v.Magnitude() * std::fabs(Vec3::Dot(v.Normalized(), contact.GetContact(0).normal));
  ParticleSystem* system = GetParticlesForCollision(HitLayer(contact), strength);
  if (!system) return;
  for (const ContactPoint& p : contact.contacts) {
    system->transform().SetPosition(p.point);
    system->Play(true);
  }
}

void VehicleVFX::CollisionStay(VehicleController* vehicle, const Collision& contact) {
  VehicleController* own = Vehicle.Get();
  // Below a speed of 1 a lasting contact throws nothing, so a vehicle resting against something
  // stays quiet.
  if (own && own->CurrentSpeed() >= 1.0f) PlayCollisionParticles(vehicle, contact);
}

// ---- CarVFX ---------------------------------------------------------------------------

void CarVFX::VisitFields(FieldVisitor& f) {
  VehicleVFX::VisitFields(f);
  f("ExhaustParticles", ExhaustParticles);
}

void CarVFX::Awake() {
  VehicleVFX::Awake();
  if (!setUp_) return;  // the base set-up has reported the missing vehicle
  Car = dynamic_cast<CarController*>(Vehicle.Get());
  if (!Car) {
    log::Error("[{0}] VehicleVFX without VehicleController in parent", object().Name());
    // The base callbacks are registered by now; they test Enabled, so disabling the component
    // silences them as well.
    SetEnabled(false);
  }
}

void CarVFX::Update() {
  VehicleVFX::Update();
  CarController* car = Car.Get();
  // Above this load each exhaust system emits one particle per frame, so the amount of smoke
  // follows the frame rate, not the load.
  if (!car || ExhaustParticles.empty() || car->EngineLoad() < 0.1f) return;
  for (const Ref<ParticleSystem>& p : ExhaustParticles)
    if (ParticleSystem* s = p.Get()) s->Emit(1);
}

}  // namespace wf
