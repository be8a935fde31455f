#include "vehicle/vehicle_types.h"

#include "platform/scene/registry.h"
#include "vehicle/bike_balance.h"
#include "vehicle/car_controller.h"
#include "vehicle/ground_detection.h"
#include "vehicle/moto_random.h"
#include "vehicle/object_ground_entity.h"
#include "vehicle/set_com_rb.h"
#include "vehicle/terrain_ground_entity.h"
#include "vehicle/thrown_rider.h"
#include "vehicle/trailer_controller.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf {

void RegisterVehicleTypes(TypeRegistry& registry) {
  registry.Component<VehicleController>("VehicleController");
  registry.Component<SetCOMRB>("SetCOMRB");
  registry.Component<Wheel>("Wheel");
  registry.Component<ObjectGroundEntity>("ObjectGroundEntity");
  registry.Component<TerrainGroundEntity>("TerrainGroundEntity");
  registry.Component<CarController>("CarController");
  registry.Component<TrailerController>("TrailerController");
  registry.Component<MotoRandom>("MotoRandom");
  registry.Component<BikeBalance>("BikeBalance", 100);  // after the car's step, whose steering it refines
  registry.Component<ThrownRider>("ThrownRider");
  // Before the default order, so a scene's registry exists when the wheels set themselves up.
  registry.Component<GroundDetection>("GroundDetection", -400);
}

}  // namespace wf
