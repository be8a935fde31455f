// Turns its object steadily about a local axis: turntables, rotating signs, demo props.
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class AutoRotate : public Component {
 public:
  Vec3 axis{0, 1, 0};
  float degreesPerSecond = 45.0f;

  void VisitFields(FieldVisitor& f) override;
  void Update() override;
};

}  // namespace wf
