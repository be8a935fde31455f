#include "session/player_controller.h"

#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

bool PlayerController::Initialize(VehicleController* vehicle) {
  if (!InitializePlayer::Initialize(vehicle)) {
    Destroy(&object());
    return false;
  }
  // A copy of the list: a component's binding must not be disturbed by edits to it.
  const std::vector<Ref<InitializePlayer>> objects = InitializeObjects;
  for (const Ref<InitializePlayer>& part : objects)
    if (part && part.Get() != this) part->Initialize(vehicle);
  return true;
}

void PlayerController::VisitFields(FieldVisitor& f) {
  InitializePlayer::VisitFields(f);
  f("InitializeObjects", InitializeObjects);
}

}  // namespace wf
