#include "core/game_types.h"

#include "platform/scene/registry.h"

namespace wf {

void RegisterCoreGameTypes(TypeRegistry& registry);

void RegisterGameTypes(TypeRegistry& registry) {
  RegisterCoreGameTypes(registry);
}

}  // namespace wf
