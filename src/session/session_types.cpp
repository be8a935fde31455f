#include "session/session_types.h"

#include "session/game_controller.h"
#include "session/player_controller.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterSessionTypes(TypeRegistry& registry) {
  registry.Component<GameController>("GameController", GameController::kExecutionOrder);
  registry.Component<PlayerController>("PlayerController");
}

}  // namespace wf
