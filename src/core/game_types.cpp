/*
 * Fills one registry with the core game types first, then the interface types.
 */
#include "core/game_types.h"

#include "platform/scene/registry.h"
#include "ui/ui_types.h"

namespace wf {

void RegisterCoreGameTypes(TypeRegistry& registry);

void RegisterGameTypes(TypeRegistry& registry) {
  RegisterCoreGameTypes(registry);
  RegisterGameUiTypes(registry);
}

}  // namespace wf
