// Registers the ui module's component and asset types by name.
#include "platform/scene/registry.h"

namespace wf {

void RegisterUiTypes(TypeRegistry& registry) {}

}  // namespace wf
