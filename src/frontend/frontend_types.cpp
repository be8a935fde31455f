/*
 * Ties the showroom and menu component classes to the names the type registry knows them by; it
 * keeps no state of its own.
 */
#include "frontend/frontend_types.h"

#include "frontend/back.h"
#include "frontend/button_call.h"
#include "frontend/game_menus.h"
#include "frontend/go_to_link.h"
#include "frontend/gr_cam_rotate.h"
#include "frontend/lights_on.h"
#include "frontend/load_level.h"
#include "frontend/menu.h"
#include "frontend/move_rb.h"
#include "frontend/rotate.h"
#include "frontend/scene_loader_additive.h"
#include "frontend/timely_slow.h"
#include "frontend/viewer.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterFrontendTypes(TypeRegistry& registry) {
  registry.Component<MoveRB>("MoveRB");
  registry.Component<Rotate>("Rotate");
  // Not a repeat of the line above: `Rotate` and `rotate` are separate classes whose names differ
  // only in case.
  registry.Component<rotate>("rotate");
  registry.Component<GRCamRotate>("GRCamRotate");
  registry.Component<Viewer>("Viewer");
  registry.Component<LoadLevel>("LoadLevel");
  registry.Component<Menu>("Menu");
  registry.Component<Back>("Back");
  registry.Component<SceneLoaderAdditive>("SceneLoaderAdditive");
  registry.Component<LightsOn>("LightsOn");
  registry.Component<TimelySlow>("TimelySlow");
  registry.Component<GoToLink>("GoToLink");
  registry.Component<ButtonCall>("ButtonCall");
  // GameMenus::Start creates an EventSystem when none is current, so the scene's own should be in
  // place by then.
  registry.Component<GameMenus>("GameMenus", 1000);  // after the scene's own start steps
}

}  // namespace wf
