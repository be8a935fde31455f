// The car's gearbox settings and the table of overall ratios built from them.
//
// Gears are numbered -1 (reverse), 0 (neutral), 1..n (forward, n = GearsRatio.size()). The
// overall ratio of gear g sits at index g + 1: reverse is -(ReversGearRatio × MainRatio),
// neutral 0, forward gear k is GearsRatio[k - 1] × MainRatio.
#pragma once

#include <vector>

namespace wf {

class FieldVisitor;

struct GearboxConfig {
  /// Duration of an up-shift, seconds, during which the engine gives no torque.
  float ChangeUpGearTime = 0.3f;
  /// Duration of a down-shift, seconds, likewise without torque.
  float ChangeDownGearTime = 0.2f;
  /// The gearbox shifts by itself and picks forward or reverse from the pedals.
  bool AutomaticGearBox = true;
  /// No automatic up-shift while any drive wheel's smoothed forward slip exceeds this.
  float MaxForwardSlipToBlockChangeGear = 0.5f;
  /// Forward gear ratios, first gear first.
  std::vector<float> GearsRatio;
  /// Final drive ratio.
  float MainRatio = 1.0f;
  /// Reverse gear ratio, a positive number.
  float ReversGearRatio = 1.0f;

  /// Overall ratio per gear, indexed by gear + 1.
  std::vector<float> BuildAllGearsRatio() const;

  void VisitFields(FieldVisitor& f);
};

}  // namespace wf
