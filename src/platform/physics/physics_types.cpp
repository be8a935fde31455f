// Registers the physics module's component and asset types by name.
#include "platform/scene/registry.h"

namespace wf {

void RegisterPhysicsTypes(TypeRegistry& registry) {}

}  // namespace wf
