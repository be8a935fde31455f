/*
 * Ties the two vehicle sound component classes to the name strings the registry receives.
 */
#include "audio/audio_game_types.h"

#include "audio/vehicle_sfx.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterGameAudioTypes(TypeRegistry& registry) {
  registry.Component<VehicleSFX>("VehicleSFX");
  registry.Component<CarSFX>("CarSFX");
}

}  // namespace wf
