/*
 * Registers the session's components by name. The game controller also passes its execution order,
 * -500, which places it before components that keep the default order, as the other four here do.
 */
#include "session/session_types.h"

#include "platform/scene/registry.h"
#include "session/derby_driver.h"
#include "session/derby_hud.h"
#include "session/derby_match.h"
#include "session/game_controller.h"
#include "session/player_controller.h"

namespace wf {

void RegisterSessionTypes(TypeRegistry& registry) {
  registry.Component<GameController>("GameController", GameController::kExecutionOrder);
  registry.Component<PlayerController>("PlayerController");
  registry.Component<DerbyMatch>("DerbyMatch");
  registry.Component<DerbyDriver>("DerbyDriver");
  registry.Component<DerbyHud>("DerbyHud");
}

}  // namespace wf
