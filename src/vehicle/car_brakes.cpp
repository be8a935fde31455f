// CarController, brakes: hand brake, both-pedal braking and the foot brake.
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

void CarController::StepBrakes() {
  if (InHandBrake()) {
    // Hand-brake wheels get their full brake torque, every other wheel none.
    for (const Ref<Wheel>& w : Wheels)
      if (w) w->SetHandBrake(true);
  } else if (CurrentAcceleration > 0.0f && CurrentBrake > 0.0f) {
    // Both pedals: the driven wheels keep pulling, the others brake (a brake stand).
    for (const Ref<Wheel>& w : Wheels)
      if (w) w->SetBrakeTorque(w->DriveWheel ? 0.0f : CurrentBrake);
  } else {
    for (const Ref<Wheel>& w : Wheels)
      if (w) w->SetBrakeTorque(CurrentBrake);
  }
}

}  // namespace wf
