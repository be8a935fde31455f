// An element that only means something with a keyboard ("F1 help  Esc showroom"): hidden
// where the phone rig is used, where there is no keyboard to press and the space is needed.
#pragma once

#include "platform/scene/component.h"

namespace wf {

class KeyboardOnly : public Component {
 public:
  void Awake() override;
};

}  // namespace wf
