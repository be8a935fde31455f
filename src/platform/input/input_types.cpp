// Registers the input module's component and asset types by name.
#include "platform/scene/registry.h"

namespace wf {

void RegisterInputTypes(TypeRegistry& registry) {}

}  // namespace wf
