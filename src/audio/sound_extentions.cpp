/*
 * Plays short sounds through the audio system of the current engine, which is looked up on each
 * call. The calls by path with a volume resolve the path to an id and hand over to the call by id,
 * which creates, places and starts an instance. Without an engine or audio system nothing plays.
 */
#include "audio/sound_extentions.h"

#include <string>
#include <unordered_set>

#include "platform/audio/audio_system.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace wf {

namespace {

/// Paths already reported as unknown in this engine's run.
struct UnknownEvents {
  std::unordered_set<std::string> reported;
};

AudioSystem* Audio() {
  Engine* e = Engine::Current();
  return e ? e->Get<AudioSystem>() : nullptr;
}

void ReportUnknown(const std::string& path) {
  Engine* e = Engine::Current();
  if (!e) return;
  // insert().second is true only when the path was not yet in the set, so a repeated path stays
  // quiet.
  if (e->Statics<UnknownEvents>().reported.insert(path).second)
    log::Warning("[Audio] Event not found: {0}", path);
}

}  // namespace

void SoundExtentions::PlayOneShotWithChecker(const std::string& path, const Vec3& position) {
  if (path.empty()) return;
  if (AudioSystem* audio = Audio()) audio->PlayOneShot(path, position);
}

void SoundExtentions::PlayOneShotWithChecker(const EventId& id, const Vec3& position) {
  if (id.IsNull()) return;
  if (AudioSystem* audio = Audio()) audio->PlayOneShot(id, position);
}

AudioResult SoundExtentions::PlayOneShot(const std::string& path, float volume, const Vec3& position) {
  AudioSystem* audio = Audio();
  if (!audio) return AudioResult::InvalidHandle;
  EventId id;
  AudioResult r = audio->LookupId(path, id);
  if (r == AudioResult::Ok) r = PlayOneShot(id, volume, position);
  // Covers both a path that does not resolve and an id the second step does not find.
  if (r == AudioResult::EventNotFound) ReportUnknown(path);
  return r;
}

AudioResult SoundExtentions::PlayOneShot(const EventId& id, float volume, const Vec3& position) {
  AudioSystem* audio = Audio();
  if (!audio) return AudioResult::InvalidHandle;
  EventDescription desc;
  AudioResult r = audio->GetEventById(id, desc);
  if (r != AudioResult::Ok) return r;
  EventInstance instance;
  if ((r = desc.CreateInstance(instance)) != AudioResult::Ok) return r;
  // Position and volume are set before Start so the sound does not begin with other values.
  instance.Set3DAttributes(position);
  instance.SetVolume(volume);
  r = instance.Start();
  // Released either way: a started one-shot frees itself when it ends, a failed one at once.
  instance.Release();
  return r;
}

}  // namespace wf
