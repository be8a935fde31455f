/*
 * Adds a fixed yaw in Update, without any delta-time scaling.
 */
#include "frontend/gr_cam_rotate.h"

#include "platform/scene/transform.h"

namespace wf {

void GRCamRotate::Update() { transform().Rotate({0, kDegreesPerFrame, 0}); }

}  // namespace wf
