#include "core/game_types.h"

#include "platform/scene/registry.h"

namespace wf {

void RegisterGameTypes(TypeRegistry& registry) {}

}  // namespace wf
