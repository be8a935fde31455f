// Steering by tilting the phone: the sideways component of the device acceleration, past a
// dead zone, gives the steering value (-1 .. +1) written to the device control. While the car
// rolls forwards and the hand brake is not held, its drift angle is added, so a level phone
// steers along the direction of travel.
#pragma once

#include "platform/input/on_screen_control.h"
#include "platform/scene/ref.h"

namespace wf {

class CarController;

class AccelerometerControl : public OnScreenControl {
 public:
  // Authored.
  /// Car whose drift is followed; empty: the game controller's player car.
  Ref<CarController> TargetCar;
  /// Tilt ignored, pseudo-degrees (acceleration in g × 90).
  float DeadZone = 5.0f;
  /// Tilt beyond the dead zone that gives full steering, pseudo-degrees.
  float MaxAngle = 45.0f;
  /// Smoothing rate per second.
  float AccelerometerLerpSpeed = 500.0f;

  // Run time.
  /// The player's setting: tilt counts this many times (2 steers fully at half the tilt).
  float Sensitivity = 1.0f;
  /// Last value written.
  float HorizontalAxis = 0.0f;

  void VisitFields(FieldVisitor& f) override;
  /// The sensor delivers readings only while enabled: on from creation until destruction.
  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnDisable() override;

  /// The steering target for a sideways acceleration `gx` (g), before smoothing: -1 .. 1.
  float TargetFor(float gx, const CarController* car) const;
};

}  // namespace wf
