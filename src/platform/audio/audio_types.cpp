// Registers the audio module's component and asset types by name.
#include "platform/scene/registry.h"

namespace wf {

void RegisterAudioTypes(TypeRegistry& registry) {}

}  // namespace wf
