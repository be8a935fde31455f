#include "platform/scene/scene_types.h"

#include "platform/scene/registry.h"

namespace wf {

// The core has no authored component types of its own; templates are a built-in asset.
void RegisterSceneTypes(TypeRegistry& registry) {}

}  // namespace wf
