/*
 * Gives the registry the two input components under the names "UserInput" and "ImpactRumble", one
 * call each.
 */
#include "input/input_game_types.h"

#include "input/impact_rumble.h"
#include "input/user_input.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterGameInputTypes(TypeRegistry& registry) {
  registry.Component<UserInput>("UserInput");
  registry.Component<ImpactRumble>("ImpactRumble");
}

}  // namespace wf
