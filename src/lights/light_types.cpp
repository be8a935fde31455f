/*
 * Makes the lamp, the light switchboard and the dark-level headlamp helper known to the type
 * registry under their class names.
 */
#include "lights/light_types.h"

#include "lights/car_lighting.h"
#include "lights/headlamps_after_dark.h"
#include "lights/light_object.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterLightTypes(TypeRegistry& registry) {
  registry.Component<LightObject>("LightObject");
  registry.Component<CarLighting>("CarLighting");
  registry.Component<HeadlampsAfterDark>("HeadlampsAfterDark");
}

}  // namespace wf
