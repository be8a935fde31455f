/*
 * Turns a vehicle's contacts, wheel slip and speed into sound. Start must run first: it finds the
 * vehicle, hooks the contact callbacks, looks up the parameter ids and seeds the emitter maps.
 * From then on contacts either fire a one-shot or refresh a scrape's timestamp, while Update
 * starts, stops and feeds the looping emitters held in those maps. Both paths read Now and Speed,
 * which switch to the replay moment when one is set.
 */
#include "audio/vehicle_sfx.h"

#include <cmath>

#include "audio/sound_extentions.h"
#include "core/math_extentions.h"
#include "platform/audio/audio_emitter.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "vehicle/car_controller.h"
#include "vehicle/ground_config.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {

/// Parameter ids shared by every sound component of one engine.
struct SfxIds {
  // Written when a component starts and read on every update; a later Start overwrites what an
  // earlier one stored.
  ParameterId slip, speed, frictionTime, rpm, load;
};

// Without a current engine this hands out a function-local fallback, so callers can always bind
// the reference.
SfxIds& Ids() {
  static SfxIds none;
  Engine* e = Engine::Current();
  return e ? e->Statics<SfxIds>() : none;
}

// A null emitter yields a default-constructed id, so Start can pass optional references straight
// in.
ParameterId Lookup(AudioEmitter* emitter, const char* name) {
  ParameterId id;
  if (emitter) emitter->Description().GetParameterIdByName(name, id);
  return id;
}

/// Layer of the object hit: its body's object when it has one, else its collider's.
int HitLayer(const Collision& c) {
  if (RigidBody* rb = c.rigidbody.Get()) return rb->object().Layer();
  if (Collider* col = c.collider.Get()) return col->object().Layer();
  return c.layer;
}

// Ignores the body, unlike HitLayer: a collider on layer 9 under a body on layer 4 picks its
// scrape by 9 but its impact by 4.
int ColliderLayer(const Collision& c) {
  if (Collider* col = c.collider.Get()) return col->object().Layer();
  return c.layer;
}

}  // namespace

// ---- rows -----------------------------------------------------------------------------

bool ColissionEvent::Matches(int layer, float magnitude) const {
  // The half-open range keeps adjacent bands apart: with rows 0 to 5 and 5 to 20, a magnitude of 5
  // matches only the second.
  return MaskExtentions::LayerInMask(CollisionMask, layer) && magnitude >= MinMagnitudeCollision &&
         magnitude < MaxMagnitudeCollision;
}

void ColissionEvent::VisitFields(FieldVisitor& f) {
  f("Event", Event);
  f("CollisionMask", CollisionMask);
  f("MinMagnitudeCollision", MinMagnitudeCollision);
  f("MaxMagnitudeCollision", MaxMagnitudeCollision);
}

// ---- VehicleSFX -----------------------------------------------------------------------

float VehicleSFX::Now() const {
  return moment_ ? static_cast<float>(moment_->time) : engine().GetTime().Now();
}

float VehicleSFX::Speed() const {
  if (moment_) return moment_->speed;
  const VehicleController* v = Vehicle.Get();
  return v ? v->CurrentSpeed() : 0.0f;
}

ParameterId VehicleSFX::SlipID() { return Ids().slip; }
ParameterId VehicleSFX::SpeedID() { return Ids().speed; }
ParameterId VehicleSFX::FrictionTimeID() { return Ids().frictionTime; }

void VehicleSFX::VisitFields(FieldVisitor& f) {
  Component::VisitFields(f);
  f("WheelsEffectEmitterRef", WheelsEffectEmitterRef);
  f("MinTimeBetweenCollisions", MinTimeBetweenCollisions);
  f("DefaultMagnitudeDivider", DefaultMagnitudeDivider);
  f("DefaultCollisionEvent", DefaultCollisionEvent);
  f("CollisionEvents", CollisionEvents);
  f("FrictionEffectEmotterRef", FrictionEffectEmotterRef);
  f("PlayFrictionTime", PlayFrictionTime);
  f("DefaultFrictionEvent", DefaultFrictionEvent);
  f("FrictionEvents", FrictionEvents);
}

void VehicleSFX::Start() {
  Vehicle = object().GetComponentInParent<VehicleController>();
  // Leaving here keeps started_ false and adds no callbacks, so Update does nothing even if the
  // component is enabled again.
  if (!Vehicle) {
    log::Error("[{0}] VehicleSFX without VehicleController in parent", object().Name());
    SetEnabled(false);
    return;
  }
  // The vehicle's callback lists live as long as the vehicle, and so does this component.
  Ref<VehicleSFX> self(this);
  // Disabling does not remove the callback, hence the Enabled test on each call.
  Vehicle->CollisionAction.Add([self](VehicleController* v, const Collision& c) {
    if (VehicleSFX* s = self.Get(); s && s->Enabled()) s->PlayCollisionSound(v, c);
  });
  Vehicle->CollisionStayAction.Add([self](VehicleController* v, const Collision& c) {
    if (VehicleSFX* s = self.Get(); s && s->Enabled()) s->PlayCollisionStayAction(v, c);
  });

  SfxIds& ids = Ids();
  AudioEmitter* tyres = WheelsEffectEmitterRef.Get();
  AudioEmitter* friction = FrictionEffectEmotterRef.Get();
  ids.slip = Lookup(tyres, "Slip");
  ids.speed = Lookup(tyres, "Speed");
  ids.frictionTime = Lookup(friction, "Time");

  if (tyres) {
    tyres->SetParameter(ids.slip, 0.0f);
    tyres->SetParameter(ids.speed, 0.0f);
    // Filed under its own event path, so the first wheel on that surface reuses the reference
    // emitter instead of adding a second one.
    WheelSounds[tyres->Event] = WheelSoundData{WheelsEffectEmitterRef, 0.0f, 0};
  }
  if (friction) {
    friction->SetParameter(ids.speed, 0.0f);
    friction->SetParameter(ids.frictionTime, 0.0f);
    FrictionSounds[friction->Event] = FrictionSoundData{FrictionEffectEmotterRef, Now()};
    // Silent until PlayFrictionSound starts it on a scraping contact.
    friction->Stop();
  }
  started_ = true;
}

// Copies only the play and stop triggers; parameters arrive later from Update. The caller must
// store the result in its map, or the next request for the same path adds another emitter.
AudioEmitter* VehicleSFX::MakePooledEmitter(AudioEmitter& reference, const std::string& event) {
  auto* e = reference.object().AddComponent<AudioEmitter>();
  e->Event = event;
  e->PlayEvent = reference.PlayEvent;
  e->StopEvent = reference.StopEvent;
  return e;
}

void VehicleSFX::Update() {
  VehicleController* vehicle = Vehicle.Get();
  if (!started_ || !vehicle) return;
  const SfxIds& ids = Ids();

  // Gather: per surface event, how many live wheels stand on it and their largest slip.
  for (size_t i = 0; i < vehicle->Wheels.size(); ++i) {
    Wheel* wheel = vehicle->Wheels[i].Get();
    // Skipped before the surface test, so a dead wheel with no ground cannot hold up the whole
    // frame.
    if (wheel && wheel->IsDead()) continue;
    const GroundConfig* ground = wheel ? wheel->CurrentGroundConfig() : nullptr;
    WheelSoundData* data = nullptr;
    if (ground) {
      // Keyed by event path, so ground configs that name the same event share one emitter and one
      // wheel count.
      auto it = WheelSounds.find(ground->Event);
      if (it != WheelSounds.end()) {
        data = &it->second;
      } else if (AudioEmitter* ref = WheelsEffectEmitterRef.Get()) {
        data =
            &(WheelSounds[ground->Event] = WheelSoundData{MakePooledEmitter(*ref, ground->Event), 0.0f, 0});
      }
    }
    // A wheel that has not stepped yet has no surface: wait for a complete frame, keeping
    // what was gathered so far.
    if (!data) return;
    // Counted before slip is read, so tracks keep the loop playing though they add no slip. Tyres
    // at 0.2 and 0.7 with a track at 0.9 give a count of 3 and a slip of 0.7.
    ++data->WheelsCount;
    // The index is the wheel's place in the vehicle's list and advances past dead wheels too,
    // which keeps recorded slips aligned. A recording with too few entries counts as no slip.
    const float slip = !moment_                        ? wheel->SlipNormalized()
                       : i < moment_->wheelSlip.size() ? moment_->wheelSlip[i]
                                                       : 0.0f;
    // Tracks do not squeal as tyres do when they slew.
    if (!wheel->Track && slip > data->Slip) data->Slip = slip;
  }

  const float speed = Speed();
  for (auto& [path, data] : WheelSounds) {
    if (AudioEmitter* e = data.Emitter.Get()) {
      if (data.WheelsCount == 0)
        e->Stop();
      else if (!e->IsPlaying())
        e->Play();
      e->SetParameter(ids.slip, data.Slip);
      e->SetParameter(ids.speed, speed);
    }
    // The gathered values are cleared once used; otherwise the maximum could only rise and the
    // loop would never see a count of zero.
    data.Slip = 0.0f;
    data.WheelsCount = 0;
  }

  const float now = Now();
  for (auto& [path, data] : FrictionSounds) {
    AudioEmitter* e = data.Emitter.Get();
    if (!e || !e->IsPlaying()) continue;
    // A clock gone back (into a replay, or out of one) ends the scrape too.
    const float elapsed = now - data.LastFrictionTime;
    // With a PlayFrictionTime of 0.5 and the last contact at 10.0, a clock of 10.3 sends 0.3 as
    // the elapsed time, and 10.6 stops the scrape.
    if (elapsed > PlayFrictionTime || elapsed < 0.0f) {
      e->SetParameter(ids.speed, 0.0f);
      e->SetParameter(ids.frictionTime, PlayFrictionTime);
      e->Stop();
    } else {
      e->SetParameter(ids.speed, speed);
      e->SetParameter(ids.frictionTime, elapsed);
    }
  }
}

// The pooled emitters sit on the reference emitters' objects, which need not go away with this
// component, so their loops are stopped here.
void VehicleSFX::OnDestroy() {
  for (auto& [path, data] : WheelSounds)
    if (AudioEmitter* e = data.Emitter.Get()) e->Stop();
  for (auto& [path, data] : FrictionSounds)
    if (AudioEmitter* e = data.Emitter.Get()) e->Stop();
}

// The first matching row wins, so the order of overlapping rows matters. A row's upper bound
// doubles as its divider, making volume approach full at the top of the band.
std::string VehicleSFX::GetEventForCollision(int layer, float collisionMagnitude,
                                             float& magnitudeDivider) const {
  for (const ColissionEvent& row : CollisionEvents) {
    if (!row.Matches(layer, collisionMagnitude)) continue;
    // An infinite bound would be clamped to 40 by ImpactVolume, so an open band takes the default:
    // at 20, a hit of 20 plays at 1 rather than 0.5.
    const bool open = std::isinf(row.MaxMagnitudeCollision) && row.MaxMagnitudeCollision > 0;
    magnitudeDivider = open ? DefaultMagnitudeDivider : row.MaxMagnitudeCollision;
    return row.Event;
  }
  magnitudeDivider = DefaultMagnitudeDivider;
  return DefaultCollisionEvent;
}

std::string VehicleSFX::GetEventForFriction(int layer, float collisionMagnitude) const {
  for (const ColissionEvent& row : FrictionEvents)
    if (row.Matches(layer, collisionMagnitude)) return row.Event;
  return DefaultFrictionEvent;
}

// A magnitude of 10 over 20 gives 0.5; 30 over 80 uses 40 and gives 0.75; 50 over 20 is capped at
// 1.
float VehicleSFX::ImpactVolume(float magnitude, float magnitudeDivider) {
  return MathExtentions::Clamp(magnitude / MathExtentions::Clamp(magnitudeDivider, 0.0f, 40.0f));
}

void VehicleSFX::PlayCollisionSound(VehicleController* vehicle, const Collision& contact) {
  if (!vehicle || !vehicle->VehicleIsVisible()) return;
  const int layer = HitLayer(contact);
  const float now = Now();
  // The gap counts on the clock the sound runs on; one gone back (into a replay, or out of
  // one) leaves no gap to wait for.
  if (now >= LastCollisionTime && now - LastCollisionTime < MinTimeBetweenCollisions) return;
  // Stamped before the contact is sorted into impact or scrape, so a glancing touch also uses up
  // the gap.
  LastCollisionTime = now;

  const float magnitude = contact.relativeVelocity.Magnitude();
  const Vec3 direction = contact.relativeVelocity.Normalized();
  // Without contact points the normal is zero, the dot product is 0, and the contact takes the
  // scrape branch.
  const Vec3 normal = contact.ContactCount() > 0 ? contact.GetContact(0).normal : Vec3{};
  // For unit vectors this is the cosine of the angle between them, so 0.2 lies near 78 degrees. A
  // direction of (0.6, 0.8, 0) on normal (0, 1, 0) gives 0.8, an impact; sideways or opposing
  // motion scrapes.
  if (Vec3::Dot(direction, normal) < 0.2f) {
    PlayFrictionSound(contact, magnitude);
    return;
  }
  float divider = DefaultMagnitudeDivider;
  const std::string event = GetEventForCollision(layer, magnitude, divider);
  // No point to play it at: nothing to place the sound at.
  if (contact.ContactCount() == 0) return;
  SoundExtentions::PlayOneShot(event, ImpactVolume(magnitude, divider), contact.GetContact(0).point);
}

// Has no minimum gap, since every call must be able to refresh the scrape's timestamp.
void VehicleSFX::PlayCollisionStayAction(VehicleController* vehicle, const Collision& contact) {
  PlayFrictionSound(contact, contact.relativeVelocity.Magnitude());
}

void VehicleSFX::PlayFrictionSound(const Collision& contact, float magnitude) {
  VehicleController* vehicle = Vehicle.Get();
  // Below this speed the timestamp is left alone, so a scrape already playing runs out in Update.
  if (!vehicle || Speed() < 1.0f) return;
  CurrentFrictionEvent = GetEventForFriction(ColliderLayer(contact), magnitude);
  auto it = FrictionSounds.find(CurrentFrictionEvent);
  if (it == FrictionSounds.end()) {
    AudioEmitter* ref = FrictionEffectEmotterRef.Get();
    if (!ref) return;
    // The zero time is only a placeholder; the end of this call overwrites it.
    it = FrictionSounds
             .emplace(CurrentFrictionEvent,
                      FrictionSoundData{MakePooledEmitter(*ref, CurrentFrictionEvent), 0.0f})
             .first;
  }
  AudioEmitter* e = it->second.Emitter.Get();
  if (!e) return;
  if (!e->IsPlaying()) e->Play();
  // Restarts the elapsed time that Update measures, which keeps the loop alive while contacts
  // continue.
  it->second.LastFrictionTime = Now();
}

// ---- CarSFX ---------------------------------------------------------------------------

ParameterId CarSFX::RPMID() { return Ids().rpm; }
ParameterId CarSFX::LoadID() { return Ids().load; }

void CarSFX::VisitFields(FieldVisitor& f) {
  VehicleSFX::VisitFields(f);
  f("EngineEmitter", EngineEmitter);
}

void CarSFX::Start() {
  VehicleSFX::Start();
  // Needs the Vehicle set by the base Start. The cast of a null pointer is null, so a missing
  // vehicle also ends in the error below.
  Car = dynamic_cast<CarController*>(Vehicle.Get());
  if (!Car) {
    log::Error("[{0}] CarSFX without CarController in parent", object().Name());
    SetEnabled(false);
    return;
  }
  SfxIds& ids = Ids();
  ids.rpm = Lookup(EngineEmitter.Get(), "RPM");
  ids.load = Lookup(EngineEmitter.Get(), "Load");
  // Gives the engine loop defined values, lowest engine speed at full load, until the first Update
  // replaces them.
  SetEngineParameters(Car->Engine.MinRPM, 1.0f);
}

void CarSFX::SetEngineParameters(float rpm, float load) {
  AudioEmitter* e = EngineEmitter.Get();
  if (!e) return;
  const SfxIds& ids = Ids();
  e->SetParameter(ids.rpm, rpm);
  e->SetParameter(ids.load, MathExtentions::Clamp(load, -1.0f, 1.0f));
}

// A replay moment takes precedence over the live car. With neither, the engine emitter keeps its
// last values.
void CarSFX::Update() {
  VehicleSFX::Update();
  if (moment_)
    SetEngineParameters(moment_->rpm, moment_->load);
  else if (CarController* car = Car.Get())
    SetEngineParameters(car->EngineRPM(), car->EngineLoad());
}

}  // namespace wf
