// Registers the game controller and the player rig's root component by name.
#include "session/game_controller.h"
#include "session/player_controller.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterPlayerTypes(TypeRegistry& registry) {
  registry.Component<GameController>("GameController", GameController::kExecutionOrder);
  registry.Component<PlayerController>("PlayerController");
}

}  // namespace wf
