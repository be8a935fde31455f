#include "vehicle/initialize_player.h"

#include "platform/log/log.h"
#include "platform/scene/fields.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

bool InitializePlayer::Initialize(VehicleController* vehicle) {
  Vehicle = vehicle;
  Car = dynamic_cast<CarController*>(vehicle);
  // The liveness test: a vehicle destroyed earlier in the frame still counts as present
  // until the frame ends, one destroyed in an earlier frame does not.
  IsInitialized = static_cast<bool>(Vehicle);
  if (!IsInitialized) log::Error("Error initialize player: Car is null");
  return IsInitialized;
}

void InitializePlayer::Awake() {
  if (TargetVehicle) Initialize(TargetVehicle.Get());
}

void InitializePlayer::VisitFields(FieldVisitor& f) { f("TargetVehicle", TargetVehicle); }

}  // namespace wf
