#include "frontend/gr_cam_rotate.h"
#include "frontend/move_rb.h"
#include "frontend/rotate.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterFrontendTypes(TypeRegistry& registry) {
  registry.Component<MoveRB>("MoveRB");
  registry.Component<Rotate>("Rotate");
  registry.Component<rotate>("rotate");
  registry.Component<GRCamRotate>("GRCamRotate");
}

}  // namespace wf
