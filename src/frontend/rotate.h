// Spinners that turn their object continuously: Rotate (per-axis flags at a speed), rotate
// (Euler rates per axis, after each frame's updates) and GRCamRotate (a fixed turn per frame).
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class Rotate : public Component {
 public:
  /// Degrees per second.
  float speed = 0.0f;
  bool ForwardX = false, ForwardY = false, ForwardZ = false;
  bool ReverseX = false, ReverseY = false, ReverseZ = false;

  void VisitFields(FieldVisitor& f) override;
  void Update() override;
};

// The lower-case name is the authored type name of this prop.
class rotate : public Component {  // NOLINT(readability-identifier-naming)
 public:
  /// Degrees per second about each local axis.
  Vec3 axis;

  void VisitFields(FieldVisitor& f) override;
  void LateUpdate() override;
};

}  // namespace wf
