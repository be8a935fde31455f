/*
 * Turns the sideways reading of the accelerometer into a steering value. On each update TargetFor
 * computes the wanted steering from the reading and the car's drift, and the last written value
 * moves towards it and is sent only when it has changed. The sensor is switched on in Awake and
 * off in OnDestroy, so disabling the component does not stop it.
 */
#include "input/tilt_control.h"

#include "input/on_screen_steering.h"
#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/math/mathf.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "vehicle/car_controller.h"

namespace wf {

namespace {

Accelerometer* Sensor() {
  InputSystem* input = InputSystem::Current();
  return input ? input->accelerometer() : nullptr;
}

}  // namespace

void AccelerometerControl::VisitFields(FieldVisitor& f) {
  // The fields in declaration order, m_ControlPath among them, so not OnScreenControl's.
  Component::VisitFields(f);  // NOLINT(bugprone-parent-virtual-call)
  f("TargetCar", TargetCar);
  f("DeadZone", DeadZone);
  f("MaxAngle", MaxAngle);
  f("AccelerometerLerpSpeed", AccelerometerLerpSpeed);
  f("m_ControlPath", m_ControlPath);
}

void AccelerometerControl::Awake() {
  if (Accelerometer* a = Sensor()) InputSystem::Current()->EnableDevice(*a);
}

void AccelerometerControl::OnDestroy() {
  if (Accelerometer* a = Sensor()) InputSystem::Current()->DisableDevice(*a);
}

float AccelerometerControl::TargetFor(float gx, const CarController* car) const {
  // With the default fields, gx 0.3 gives a tilt of 27; less the dead zone of 5 that is 22 of 45,
  // so about 44 degrees, or 0.49 before drift.
  const float tilt = gx * 90.0f * (Sensitivity > 0.0f ? Sensitivity : 1.0f);
  float steer = 0.0f;
  // Keeps the division below valid when MaxAngle is zero or negative; steering then jumps to full
  // almost at once past the dead zone.
  const float range = MaxAngle > 0.0f ? MaxAngle : 1e-6f;
  if (tilt > DeadZone)
    steer = mathf::Clamp((tilt - DeadZone) / range, -1.0f, 1.0f) * 90.0f;
  else if (tilt < -DeadZone)
    steer = mathf::Clamp((tilt + DeadZone) / range, -1.0f, 1.0f) * 90.0f;
  // With the hand brake held the player is provoking the slide: no counter-steering help.
  if (car && !car->InHandBrake() && IsRollingForwards(car)) steer += car->VelocityAngle();
  return mathf::Clamp(steer, -90.0f, 90.0f) / 90.0f;
}

void AccelerometerControl::Update() {
  Accelerometer* sensor = Sensor();
  if (!sensor) return;
  const float target = TargetFor(sensor->acceleration().x, ResolveSteeringCar(TargetCar));
  const float value =
      mathf::Lerp(HorizontalAxis, target, engine().GetTime().DeltaTime() * AccelerometerLerpSpeed);
  if (value == HorizontalAxis) return;
  HorizontalAxis = value;
  SendValueToControl(value);
}

void AccelerometerControl::OnDisable() {
  OnScreenControl::OnDisable();
  HorizontalAxis = 0.0f;
}

}  // namespace wf
