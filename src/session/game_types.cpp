#include "session/game_types.h"

#include "platform/scene/registry.h"
#include "ui/ui_types.h"

namespace wf {

void RegisterCoreGameTypes(TypeRegistry& registry);
void RegisterVehicleTypes(TypeRegistry& registry);
void RegisterDamageTypes(TypeRegistry& registry);
void RegisterDentTypes(TypeRegistry& registry);
void RegisterFrontendTypes(TypeRegistry& registry);
void RegisterPlayerTypes(TypeRegistry& registry);
void RegisterGameInputTypes(TypeRegistry& registry);
void RegisterTouchTypes(TypeRegistry& registry);
void RegisterCameraTypes(TypeRegistry& registry);
void RegisterLightTypes(TypeRegistry& registry);
void RegisterDashboardTypes(TypeRegistry& registry);
void RegisterGameAudioTypes(TypeRegistry& registry);
void RegisterEffectsTypes(TypeRegistry& registry);

void RegisterGameTypes(TypeRegistry& registry) {
  RegisterCoreGameTypes(registry);
  RegisterGameUiTypes(registry);
  RegisterVehicleTypes(registry);
  RegisterDamageTypes(registry);
  RegisterDentTypes(registry);
  RegisterFrontendTypes(registry);
  RegisterPlayerTypes(registry);
  RegisterGameInputTypes(registry);
  RegisterTouchTypes(registry);
  RegisterCameraTypes(registry);
  RegisterLightTypes(registry);
  RegisterDashboardTypes(registry);
  RegisterGameAudioTypes(registry);
  RegisterEffectsTypes(registry);
}

}  // namespace wf
