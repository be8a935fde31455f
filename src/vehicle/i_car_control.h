// The control source of a vehicle: pedals, steering and hand brake, read by the car in every
// physics step. The player's input controller implements it; so can a scripted driver.
#pragma once

namespace wf {

class ICarControl {
 public:
  virtual ~ICarControl() = default;
  /// Accelerator, 0..1.
  virtual float Acceleration() const = 0;
  /// Brake and reverse pedal, 0..1.
  virtual float BrakeReverse() const = 0;
  /// Steering, -1 (full left) .. +1 (full right).
  virtual float Horizontal() const = 0;
  /// Hand brake held.
  virtual bool HandBrake() const = 0;
};

}  // namespace wf
