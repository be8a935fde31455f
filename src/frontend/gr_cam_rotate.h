// Turns its object by 0.3 degrees about its up axis every rendered frame (the turn follows
// the frame rate: 18 degrees per second at 60 frames per second).
#pragma once

#include "platform/scene/component.h"

namespace wf {

class GRCamRotate : public Component {
 public:
  static constexpr float kDegreesPerFrame = 0.3f;
  void Update() override;
};

}  // namespace wf
