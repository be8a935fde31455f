// The on-screen steering wheel: one finger turns it around its centre, it springs back when
// released, and it writes the steering value (-1 left .. +1 right) to its device control.
// While the car rolls forwards its drift angle is added, so a released wheel steers along the
// direction of travel; the wheel then rests turned by the drift on screen while the value
// written settles at 0.
#pragma once

#include <optional>

#include "platform/input/on_screen_control.h"
#include "platform/math/vec.h"
#include "platform/scene/ref.h"
#include "platform/ui/event_system.h"

namespace wf {

class CarController;

class SteerWheelControlUI : public OnScreenControl, public IPointerDownHandler, public IPointerUpHandler {
 public:
  // Authored.
  /// Car whose drift is followed; empty: the game controller's player car.
  Ref<CarController> TargetCar;
  /// Wheel angle at full lock, degrees each way.
  float MaxSteerWheelAngle = 180.0f;
  /// Return speed after release, degrees per second.
  float SteerWheelToDefaultSpeed = 360.0f;

  // Run time.
  /// Last value written.
  float HorizontalAxis = 0.0f;
  /// Wheel angle, degrees, counter-clockwise positive.
  float CurrentSteerAngle = 0.0f;
  /// The finger (touch id) or the mouse (kMousePointerId) turning the wheel.
  std::optional<int> SteerTouch;
  /// Last vector from the finger to the wheel's centre, screen pixels.
  Vec2 PrevTouchPos;

  /// A finger or the mouse holds the wheel and has not let go.
  bool WheelIsPressed() const;

  void VisitFields(FieldVisitor& f) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void Update() override;
  void OnDisable() override;

 private:
  Vec2 Center() const;
  void Write(float value);
};

}  // namespace wf
