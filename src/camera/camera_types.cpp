/*
 * Ties the two camera component classes to the name strings under which the registry knows them.
 */
#include "camera/camera_types.h"

#include "camera/camera_controller.h"
#include "camera/camera_obstacle.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterCameraTypes(TypeRegistry& registry) {
  registry.Component<CameraController>("CameraController");
  registry.Component<CameraObstacle>("CameraObstacle");
}

}  // namespace wf
