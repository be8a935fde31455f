// Plays one event from a scene object and follows that object in 3D.
//
// Authored: the event path, what starts it and what stops it (object start, destroy,
// enable, disable, or nothing: then only Play()/Stop() do), whether a stop fades out, a
// volume and initial parameter values. Parameter values set while stopped are kept and
// applied when it next plays. An unknown event path is logged once ("[Audio] Event not
// found: ...") and the emitter stays silent.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_core.h"
#include "platform/scene/component.h"

namespace wf {

class FieldVisitor;

/// What starts or stops an emitter. Stored as its number in scene files.
enum class EmitterGameEvent {
  None = 0,
  ObjectStart = 1,
  ObjectDestroy = 2,
  ObjectEnable = 3,
  ObjectDisable = 4,
};
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(EmitterGameEvent) { return static_cast<int>(EmitterGameEvent::ObjectDisable); }

struct EmitterParam {
  std::string Name;
  float Value = 0.0f;
  void VisitFields(FieldVisitor& f);
};

class AudioEmitter : public Component {
 public:
  /// Event path, e.g. "event:/Vehicle/Engine".
  std::string Event;
  EmitterGameEvent PlayEvent = EmitterGameEvent::None;
  EmitterGameEvent StopEvent = EmitterGameEvent::None;
  /// Stop with the event's fade-out (else within a few milliseconds, still without a click).
  bool AllowFadeout = true;
  /// Linear gain, 0..4.
  float Volume = 1.0f;
  /// Parameter values given to every instance it starts.
  std::vector<EmitterParam> Params;

  void VisitFields(FieldVisitor& f) override;

  /// Starts the event (a loop already playing keeps playing; a one-shot starts anew).
  void Play();
  void Stop();
  /// True while its instance plays (not once stopped or a one-shot has ended).
  bool IsPlaying() const;
  /// Sets a parameter now and for later plays. ParameterNotFound when the event has none of
  /// that id, EventNotFound when the event itself is unknown.
  AudioResult SetParameter(ParameterId id, float value);
  AudioResult SetParameter(std::string_view name, float value);
  void SetVolume(float volume);
  /// The event's description (invalid when the path is unknown).
  EventDescription Description();
  /// The current instance (invalid when it never played or was released).
  const EventInstance& Instance() const { return instance_; }

  /// Called by the audio system each frame: moves the instance to the object.
  void FollowObject();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Trigger(EmitterGameEvent e);
  bool Resolve();

  EventDescription desc_;
  std::string resolvedPath_;
  bool warned_ = false;
  EventInstance instance_;
  std::vector<std::pair<ParameterId, float>> values_;
};

}  // namespace wf
