// CarController: authored fields, set-up at creation, the order of the physics step, reset.
#include "vehicle/car_controller.h"

#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void SteerConfig::VisitFields(FieldVisitor& f) {
  f("MaxSteerAngle", MaxSteerAngle);
  f("EnableSteerLimit", EnableSteerLimit);
  // Read even with EnableSteerLimit off: StepSteering then leaves the range alone but still scales
  // the steering rate by this curve, so 0.5 halves the rate either way.
  f("SteerLimitCurve", SteerLimitCurve);
  f("SteerChangeSpeedToVelocity", SteerChangeSpeedToVelocity);
  f("SteerChangeSpeedFromVelocity", SteerChangeSpeedFromVelocity);
  f("HelpDriftIntensity", HelpDriftIntensity);
  f("MaxVelocityAngleForHelp", MaxVelocityAngleForHelp);
  f("MinSpeedForHelp", MinSpeedForHelp);
  f("HandBrakeAngularHelp", HandBrakeAngularHelp);
  f("AngularHelperCurve", AngularHelperCurve);
  f("PositiveChangeIntensity", PositiveChangeIntensity);
  f("OppositeChangeIntensity", OppositeChangeIntensity);
  f("Mode", Mode);
  f("SkidTurnRate", SkidTurnRate);
  f("SkidMinRadius", SkidMinRadius);
  f("SkidSteerTorque", SkidSteerTorque);
}

void CarController::VisitFields(FieldVisitor& f) {
  VehicleController::VisitFields(f);
  f("TrailerConnectorMask", TrailerConnectorMask);
  f("TrailerConnectorPosition", TrailerConnectorPosition);
  // SteerWheelStartXAngle is not visited because Awake derives it from the model.
  f("SteerWheelMaxAngle", SteerWheelMaxAngle);
  f("SteerWheel", SteerWheel);
  f("Engine", Engine);
  f("Steer", Steer);
  f("Gearbox", Gearbox);
  f("AntiLockBrakes", AntiLockBrakes);
  f("RollingResistance", RollingResistance);
}

void CarController::Awake() {
  VehicleController::Awake();
  InitTransmission();
  // Divides the peak torque by the size of DriveWheels_, so that list must be filled by now: 400
  // N·m over two wheels gives 200 each, an empty list 0.
  InitEngine();
  InitSteering();
  // Captured once, since StepSteerWheelModel overwrites the whole local rotation each step.
  if (SteerWheel) SteerWheelStartXAngle = SteerWheel->transform().LocalEulerAngles().x;
}

void CarController::FixedUpdate() {
  VehicleController::FixedUpdate();
  // Sets CurrentAcceleration and CurrentBrake, which the brake and steering stages use; a gear
  // changed later in the step affects the pedal swap only next step.
  StepEngine();
  StepTransmission();
  StepBrakes();
  StepSteering();
  StepSteerWheelModel();
}

bool CarController::InHandBrake() const {
  const ICarControl* control = CarControl();
  return control && control->HandBrake();
}

void CarController::SetCurrentGear(int gear) {
  if (gear == currentGear_) return;
  // Stored before the callbacks run, so listeners calling CurrentGear() see the new gear.
  currentGear_ = gear;
  ActionExtentions::SafeInvoke(OnChangeGearAction, gear);
}

void CarController::ResetVehicle() {
  VehicleController::ResetVehicle();
  engineRPM_ = Engine.MinRPM;
  // Goes through the setter so listeners hear of the return to neutral.
  SetCurrentGear(0);
}

}  // namespace wf
