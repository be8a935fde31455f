#include "platform/scene/registry.h"

namespace wf {

// The core has no authored component types of its own; templates are a built-in asset.
void RegisterCoreTypes(TypeRegistry& registry) {}

}  // namespace wf
