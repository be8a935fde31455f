// Base of the components through which a scene object declares its surface. The wheel looks
// up the entity of the object that owns the collider it touches (GroundDetection) and asks
// it for the record at the contact point.
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "vehicle/ground_config.h"

namespace wf {

class IGroundEntity : public Component {
 public:
  /// The surface record at a world position on this object; never nullptr. The record lives
  /// as long as this component.
  virtual const GroundConfig* GetGroundConfig(const Vec3& position) const = 0;
};

}  // namespace wf
