// Switches its own object off before its first frame and on again one second later.
#pragma once

#include "platform/scene/component.h"

namespace wf {

class LightsOn : public Component {
 public:
  /// Seconds of game time the object stays off, and the pause after it comes back on.
  static constexpr float kWait = 1.0f;

  void Start() override;
  void OnDestroy() override;
  /// True while the switching routine runs.
  bool Switching() const;

 private:
  TaskId task_ = 0;
};

}  // namespace wf
