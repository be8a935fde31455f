#include "lights/headlamps_after_dark.h"

#include "lights/car_lighting.h"
#include "platform/scene/object.h"
#include "vehicle/car_controller.h"
#include "vehicle/player_car.h"

namespace wf {

void HeadlampsAfterDark::Update() {
  CarController* car = PlayerCarOf(engine());
  if (!car || car == lit_.Get()) return;
  // A lamp group is filled in the lighting's first frame; until then switching reaches nothing.
  CarLighting* lighting = car->GetComponent<CarLighting>();
  if (!lighting || lighting->MainLights.empty()) return;
  lighting->SetActiveMainLights(true);
  lit_ = car;
}

}  // namespace wf
