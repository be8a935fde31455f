// The ear of the mix, on the player's car or camera. Its object's position and rotation
// place and orient what is heard (+x is its right). With several enabled, the one enabled
// last is heard; with none, the mix is heard from the world origin facing +z.
#pragma once

#include "platform/scene/component.h"

namespace wf {

class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace wf
