// Vehicle sound: impact one-shots on contact, a looping scrape while something grinds along
// the body, and one looping tyre sound per kind of ground surface under the wheels, driven by
// wheel slip and vehicle speed. CarSFX adds the engine loop driven by engine speed and load.
//
// The component sits on a child of the vehicle and finds the vehicle body among its parents
// before its first frame. Emitters are pooled per event path: the first wheel on a new kind
// of surface (or the first scrape of a new kind) adds an emitter to the reference emitter's
// object; it is reused from then on and never removed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_types.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace wf {

class AudioEmitter;
class VehicleController;
class CarController;
struct Collision;

/// One row of a table that picks an event by the other object's layer and the strength of
/// the contact: Min inclusive, Max exclusive (Max may be +infinity: an open band).
struct ColissionEvent {
  std::string Event;
  LayerSet CollisionMask;
  float MinMagnitudeCollision = 0.0f;
  float MaxMagnitudeCollision = 0.0f;

  bool Matches(int layer, float magnitude) const;
  void VisitFields(FieldVisitor& f);
};

/// The tyre emitter of one surface event and what this frame's wheels on it gathered.
struct WheelSoundData {
  Ref<AudioEmitter> Emitter;
  /// Largest normalised slip among this frame's wheels on the surface.
  float Slip = 0.0f;
  /// Live wheels on the surface this frame.
  int WheelsCount = 0;
};

/// The scrape emitter of one friction event.
struct FrictionSoundData {
  Ref<AudioEmitter> Emitter;
  /// Game time of the last scraping contact.
  float LastFrictionTime = 0.0f;
};

/// A recorded moment a replay shows: what drives a vehicle's sound then instead of the live
/// vehicle (stopped while the replay plays).
struct SoundMoment {
  /// Game time of the moment, s: the gaps between impacts and the fade of a scrape run on it.
  double time = 0.0;
  float speed = 0.0f, rpm = 0.0f, load = 0.0f;
  /// Normalised slip of each of the vehicle's wheels, in their order.
  std::vector<float> wheelSlip;
};

class VehicleSFX : public Component {
 public:
  // Authored.
  /// Reference tyre emitter; new tyre emitters are added to its object.
  Ref<AudioEmitter> WheelsEffectEmitterRef;
  /// Seconds that must pass between two handled impacts.
  float MinTimeBetweenCollisions = 0.1f;
  /// Divider of the impact volume when no row gives one.
  float DefaultMagnitudeDivider = 20.0f;
  std::string DefaultCollisionEvent;
  std::vector<ColissionEvent> CollisionEvents;
  /// Reference scrape emitter; new scrape emitters are added to its object.
  Ref<AudioEmitter> FrictionEffectEmotterRef;
  /// Seconds a scrape sound lasts after the last scraping contact.
  float PlayFrictionTime = 0.5f;
  std::string DefaultFrictionEvent;
  std::vector<ColissionEvent> FrictionEvents;

  // Run-time state.
  std::map<std::string, WheelSoundData> WheelSounds;
  std::map<std::string, FrictionSoundData> FrictionSounds;
  Ref<VehicleController> Vehicle;
  std::string CurrentFrictionEvent;
  float LastCollisionTime = 0.0f;

  /// Class-wide parameter ids, looked up by every instance that starts.
  static ParameterId SlipID();
  static ParameterId SpeedID();
  static ParameterId FrictionTimeID();

  /// Contact begin: an impact one-shot, or a scrape for a glancing contact.
  void PlayCollisionSound(VehicleController* vehicle, const Collision& contact);
  /// While in contact: feeds the scrape sound with the contact's speed.
  void PlayCollisionStayAction(VehicleController* vehicle, const Collision& contact);
  void PlayFrictionSound(const Collision& contact, float magnitude);

  /// Impact event for a layer and strength, and the divider of its volume.
  std::string GetEventForCollision(int layer, float collisionMagnitude, float& magnitudeDivider) const;
  std::string GetEventForFriction(int layer, float collisionMagnitude) const;
  /// Impact volume: magnitude over the divider clamped to 0..40, the quotient to 0..1.
  static float ImpactVolume(float magnitude, float magnitudeDivider);

  /// A replay shows `moment`: the sound follows it until ShowLive.
  void ShowMoment(const SoundMoment& moment) { moment_ = moment; }
  void ShowLive() { moment_.reset(); }
  const SoundMoment* Moment() const { return moment_ ? &*moment_ : nullptr; }

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 protected:
  /// The time the sound runs on: the moment shown, or game time.
  float Now() const;
  float Speed() const;

  /// False when Start found no vehicle.
  bool started_ = false;
  std::optional<SoundMoment> moment_;

 private:
  AudioEmitter* MakePooledEmitter(AudioEmitter& reference, const std::string& event);
};

class CarSFX : public VehicleSFX {
 public:
  /// The engine loop; its play and stop triggers are authored.
  Ref<AudioEmitter> EngineEmitter;
  Ref<CarController> Car;

  static ParameterId RPMID();
  static ParameterId LoadID();

  /// Sends engine speed (rpm) and load (clamped to -1..1) to the engine emitter.
  void SetEngineParameters(float rpm, float load);

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void Update() override;
};

}  // namespace wf
