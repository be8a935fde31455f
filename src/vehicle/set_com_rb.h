// Sets the centre of mass of the rigid body on its object before the first frame.
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class SetCOMRB : public Component {
 public:
  /// Centre of mass in the object's local coordinates, metres.
  Vec3 ComPos;

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
};

}  // namespace wf
