/*
 * Registers the root settings asset and the three assets it refers to, each under its class name.
 */
#include "core/settings_types.h"

#include "core/settings.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterSettingsTypes(TypeRegistry& registry) {
  registry.Asset<Settings>("Settings");
  registry.Asset<GameSettings>("GameSettings");
  registry.Asset<ResourcesSettings>("ResourcesSettings");
  registry.Asset<EditorHelperSettings>("EditorHelperSettings");
}

}  // namespace wf
