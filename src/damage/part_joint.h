// One authored hinge set-up of a detachable part.
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/fields.h"

namespace wf {

struct PartJoint {
  /// Hinge point, the part's local space, metres.
  Vec3 hingeAnchor;
  /// Hinge axis, the part's local space.
  Vec3 hingeAxis{1, 0, 0};
  bool useLimits = false;
  /// Swing limits, degrees.
  float minLimit = 0.0f;
  float maxLimit = 0.0f;
  /// Bounce at the limits, 0..1.
  float bounciness = 0.0f;
  bool useSpring = false;
  /// Target angle of the spring, degrees.
  float springTargetPosition = 0.0f;
  /// N·m/rad.
  float springForce = 0.0f;
  /// N·m·s/rad.
  float springDamper = 0.0f;

  void VisitFields(FieldVisitor& f) {
    f("hingeAnchor", hingeAnchor);
    f("hingeAxis", hingeAxis);
    f("useLimits", useLimits);
    f("minLimit", minLimit);
    f("maxLimit", maxLimit);
    f("bounciness", bounciness);
    f("useSpring", useSpring);
    f("springTargetPosition", springTargetPosition);
    f("springForce", springForce);
    f("springDamper", springDamper);
  }
};

}  // namespace wf
