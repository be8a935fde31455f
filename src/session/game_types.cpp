/*
 * Fills a type registry with the game's component and asset types by calling each module's own
 * registration function once. Types are looked up by name, as when a template is checked for a
 * car, so a new module needs both its include and its call here before its types can be found.
 */
#include "session/game_types.h"

#include "audio/audio_game_types.h"
#include "camera/camera_types.h"
#include "core/settings_types.h"
#include "damage/damage_types.h"
#include "damage/dent_types.h"
#include "effects/effects_types.h"
#include "frontend/frontend_types.h"
#include "input/input_game_types.h"
#include "input/touch_types.h"
#include "lights/light_types.h"
#include "session/session_types.h"
#include "ui/car_state_ui_types.h"
#include "ui/widget_types.h"
#include "vehicle/vehicle_types.h"

namespace wf {

void RegisterGameTypes(TypeRegistry& registry) {
  RegisterSettingsTypes(registry);
  RegisterWidgetTypes(registry);
  RegisterVehicleTypes(registry);
  RegisterDamageTypes(registry);
  RegisterDentTypes(registry);
  RegisterFrontendTypes(registry);
  RegisterSessionTypes(registry);
  RegisterGameInputTypes(registry);
  RegisterTouchTypes(registry);
  RegisterCameraTypes(registry);
  RegisterLightTypes(registry);
  RegisterDashboardTypes(registry);
  RegisterGameAudioTypes(registry);
  RegisterEffectsTypes(registry);
}

}  // namespace wf
