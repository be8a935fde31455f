/*
 * Registers VehicleVFX and CarVFX with a type registry, each under its class name.
 */
#include "effects/effects_types.h"

#include "effects/vehicle_vfx.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterEffectsTypes(TypeRegistry& registry) {
  registry.Component<VehicleVFX>("VehicleVFX");
  registry.Component<CarVFX>("CarVFX");
}

}  // namespace wf
