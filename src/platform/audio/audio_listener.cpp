/*
 * Joins the audio system's listener list on enable and leaves it on disable; without that
 * subsystem, nothing happens.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"

namespace wf {

void AudioListener::OnEnable() {
  if (AudioSystem* audio = engine().Get<AudioSystem>()) audio->AddListener(*this);
}

void AudioListener::OnDisable() {
  if (AudioSystem* audio = engine().Get<AudioSystem>()) audio->RemoveListener(*this);
}

}  // namespace wf
