// Registers the render module's component and asset types by name.
#include "platform/scene/registry.h"

namespace wf {

void RegisterRenderTypes(TypeRegistry& registry) {}

}  // namespace wf
