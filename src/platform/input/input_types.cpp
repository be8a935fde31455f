#include "platform/input/input_types.h"

#include "platform/scene/registry.h"

namespace wf {

// The input module has no component of its own to author: OnScreenControl is the base of the
// game's on-screen controls, which register themselves under their own names.
void RegisterInputTypes(TypeRegistry& registry) {}

}  // namespace wf
