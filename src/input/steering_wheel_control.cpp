#include "input/steering_wheel_control.h"

#include "input/on_screen_steering.h"
#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "vehicle/car_controller.h"

namespace wf {

void SteerWheelControlUI::VisitFields(FieldVisitor& f) {
  // The fields in declaration order, m_ControlPath among them, so not OnScreenControl's.
  Component::VisitFields(f);  // NOLINT(bugprone-parent-virtual-call)
  f("TargetCar", TargetCar);
  f("MaxSteerWheelAngle", MaxSteerWheelAngle);
  f("SteerWheelToDefaultSpeed", SteerWheelToDefaultSpeed);
  f("m_ControlPath", m_ControlPath);
}

Vec2 SteerWheelControlUI::Center() const {
  const Vec3 p = transform().Position();
  return {p.x, p.y};
}

bool SteerWheelControlUI::WheelIsPressed() const { return HeldPointerPosition(SteerTouch).has_value(); }

void SteerWheelControlUI::OnPointerDown(PointerEventData& e) {
  PrevTouchPos = Center() - e.position;
  SteerTouch = PressingTouch(e, /*first=*/true, SteerTouch);
}

void SteerWheelControlUI::OnPointerUp(PointerEventData&) { SteerTouch.reset(); }

void SteerWheelControlUI::Update() {
  CarController* car = ResolveSteeringCar(TargetCar);
  const bool rolling = IsRollingForwards(car);
  const float drift = car ? car->VelocityAngle() / 90.0f : 0.0f;

  if (const std::optional<Vec2> held = HeldPointerPosition(SteerTouch)) {
    // Only the change of direction since the last frame is added: the wheel follows the
    // finger around its centre and does not jump to the finger's angle when grabbed.
    const Vec2 v = Center() - *held;
    const float delta = SignedScreenAngle(PrevTouchPos.x, PrevTouchPos.y, v.x, v.y);
    PrevTouchPos = v;
    CurrentSteerAngle = mathf::Clamp(CurrentSteerAngle + delta, -MaxSteerWheelAngle, MaxSteerWheelAngle);
  } else {
    const float rest = rolling ? drift * MaxSteerWheelAngle : 0.0f;
    CurrentSteerAngle = mathf::MoveTowards(CurrentSteerAngle, rest,
                                           engine().GetTime().DeltaTime() * SteerWheelToDefaultSpeed);
    SteerTouch.reset();
  }

  transform().SetRotation(Quat::Euler(0.0f, 0.0f, CurrentSteerAngle));

  // Turning clockwise (negative angle) steers right (positive value).
  const float wheel = MaxSteerWheelAngle != 0.0f ? -CurrentSteerAngle / MaxSteerWheelAngle : 0.0f;
  Write(mathf::Clamp(rolling ? drift + wheel : wheel, -1.0f, 1.0f));
}

void SteerWheelControlUI::Write(float value) {
  if (value == HorizontalAxis) return;
  HorizontalAxis = value;
  SendValueToControl(value);
}

void SteerWheelControlUI::OnDisable() {
  // The base returns the control to 0; the last written value follows, so the wheel writes
  // again when it comes back.
  OnScreenControl::OnDisable();
  HorizontalAxis = 0.0f;
  SteerTouch.reset();
}

}  // namespace wf
