// Registers the audio module's component types by name, so scenes and templates author them.
#include "platform/audio/audio_types.h"

#include "platform/audio/audio_emitter.h"
#include "platform/audio/audio_listener.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterAudioTypes(TypeRegistry& registry) {
  registry.Component<AudioEmitter>("AudioEmitter");
  registry.Component<AudioListener>("AudioListener");
}

}  // namespace wf
