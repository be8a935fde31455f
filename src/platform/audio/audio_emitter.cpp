/*
 * Plays one event for a scene object through at most one held instance at a time. Play,
 * SetParameter and Description first go through Resolve, which turns the authored path into a
 * description and the authored parameter names into ids. Scene callbacks go through Trigger, which
 * compares them with the authored start and stop events. Volume and the parameter values live in
 * the emitter, so they outlast each instance and are applied to the next one.
 */
#include "platform/audio/audio_emitter.h"

#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/log/log.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

void EmitterParam::VisitFields(FieldVisitor& f) {
  f("Name", Name);
  f("Value", Value);
}

void AudioEmitter::VisitFields(FieldVisitor& f) {
  Component::VisitFields(f);
  f("Event", Event);
  f("PlayEvent", PlayEvent);
  f("StopEvent", StopEvent);
  f("AllowFadeout", AllowFadeout);
  f("Volume", Volume);
  f("Params", Params);
}

// Looks the path up again only when Event has changed or the last lookup failed, so a failed one
// is retried on each call but warned about once. Params is read only when a lookup succeeds; later
// edits to it have no effect until the path changes.
bool AudioEmitter::Resolve() {
  if (desc_.IsValid() && resolvedPath_ == Event) return true;
  if (resolvedPath_ != Event) {
    // A new path: what played belongs to the old event.
    if (instance_.IsValid()) {
      instance_.Stop(AllowFadeout ? StopMode::AllowFadeout : StopMode::Immediate);
      instance_.Release();
    }
    instance_ = EventInstance{};
    desc_ = EventDescription{};
    values_.clear();
    resolvedPath_ = Event;
    warned_ = false;
  }
  AudioSystem* audio = engine().Get<AudioSystem>();
  if (!audio || Event.empty()) return false;
  if (audio->GetEvent(Event, desc_) != AudioResult::Ok) {
    if (!warned_) log::Warning("[Audio] Event not found: {0} (emitter on {1})", Event, object().Name());
    warned_ = true;
    return false;
  }
  for (const auto& p : Params) {
    ParameterId id;
    if (desc_.GetParameterIdByName(p.Name, id) == AudioResult::Ok)
      values_.emplace_back(id, p.Value);
    else
      log::Warning("[Audio] {0} has no parameter \"{1}\" (emitter on {2})", Event, p.Name, object().Name());
  }
  return true;
}

EventDescription AudioEmitter::Description() {
  Resolve();
  return desc_;
}

void AudioEmitter::Play() {
  if (!Resolve()) return;
  if (instance_.IsValid()) {
    if (!desc_.IsOneShot()) {
      // A loop keeps going (or comes back from its fade-out) rather than restarting.
      instance_.Start();
      return;
    }
    // Releasing gives up the handle without cutting the sound, so rapid one-shots overlap.
    instance_.Release();  // the previous one-shot finishes on its own
  }
  if (desc_.CreateInstance(instance_) != AudioResult::Ok) return;
  instance_.SetVolume(Volume);
  for (const auto& [id, v] : values_) instance_.SetParameterByID(id, v);
  // Placed before Start, because an instance without a position is heard at the listener.
  instance_.Set3DAttributes(transform().Position());
  instance_.Start();
  if (AudioSystem* audio = engine().Get<AudioSystem>()) audio->AddEmitter(*this);
}

void AudioEmitter::Stop() {
  if (instance_.IsValid()) instance_.Stop(AllowFadeout ? StopMode::AllowFadeout : StopMode::Immediate);
}

bool AudioEmitter::IsPlaying() const { return instance_.IsPlaying(); }

// Stores the value unclamped for later instances and passes it to the current one. Ids the event
// lacks are refused, so values_ holds only parameters that the event has.
AudioResult AudioEmitter::SetParameter(ParameterId id, float value) {
  if (!Resolve()) return AudioResult::EventNotFound;
  if (!std::isfinite(value)) return AudioResult::InvalidParam;
  bool known = false;
  for (int i = 0; i < desc_.ParameterCount(); ++i) known |= desc_.Parameter(i)->id == id;
  if (!known) return AudioResult::ParameterNotFound;
  bool stored = false;
  for (auto& [pid, v] : values_)
    if (pid == id) {
      v = value;
      stored = true;
    }
  if (!stored) values_.emplace_back(id, value);
  if (instance_.IsValid()) instance_.SetParameterByID(id, value);
  return AudioResult::Ok;
}

AudioResult AudioEmitter::SetParameter(std::string_view name, float value) {
  return SetParameter(ParameterId::FromName(name), value);
}

void AudioEmitter::SetVolume(float volume) {
  Volume = volume;
  if (instance_.IsValid()) instance_.SetVolume(volume);
}

void AudioEmitter::FollowObject() {
  if (instance_.IsValid()) instance_.Set3DAttributes(transform().Position());
}

// Stop comes before Play, so an emitter with the same event in both fields ends up playing. The
// early return keeps fields left at None from matching.
void AudioEmitter::Trigger(EmitterGameEvent e) {
  if (e == EmitterGameEvent::None) return;
  if (StopEvent == e) Stop();
  if (PlayEvent == e) Play();
}

void AudioEmitter::Awake() {
  if (AudioSystem* audio = engine().Get<AudioSystem>()) audio->AddEmitter(*this);
}

void AudioEmitter::Start() { Trigger(EmitterGameEvent::ObjectStart); }
void AudioEmitter::OnEnable() { Trigger(EmitterGameEvent::ObjectEnable); }
void AudioEmitter::OnDisable() {
  // The disable that comes with destruction belongs to the destroy trigger.
  if (!IsDestroying()) Trigger(EmitterGameEvent::ObjectDisable);
}

// The trigger runs first, so an instance it creates is released here too. A loop must be stopped
// before release, since release alone frees it only once it has stopped.
void AudioEmitter::OnDestroy() {
  Trigger(EmitterGameEvent::ObjectDestroy);
  if (!instance_.IsValid()) return;
  // A one-shot (say, played on destroy) finishes where it was; a loop fades out with its object.
  if (!desc_.IsOneShot()) instance_.Stop(AllowFadeout ? StopMode::AllowFadeout : StopMode::Immediate);
  instance_.Release();
}

}  // namespace wf
