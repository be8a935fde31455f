#include "damage/dent_types.h"

// Registration of the body deformation and detachable part components by name.
#include "damage/crumple_zones.h"
#include "damage/detachable_object.h"
#include "damage/vehicle_damage_controller.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterDentTypes(TypeRegistry& registry) {
  registry.Component<VehicleDamageController>("VehicleDamageController");
  registry.Component<DetachableObject>("DetachableObject");
  registry.Component<CrumpleZones>("CrumpleZones");
}

}  // namespace wf
