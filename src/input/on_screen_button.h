// A press-and-hold on-screen button: writes 1 to its device control while held and 0 when
// released. It follows the finger that pressed it, so a finger that slides off the button
// and lifts elsewhere still releases it; a press without a finger to follow (a mouse click)
// lasts one frame.
#pragma once

#include <optional>

#include "platform/input/on_screen_control.h"
#include "platform/ui/event_system.h"

namespace wf {

class OnScreenButtonCustom : public OnScreenControl, public IPointerDownHandler, public IPointerUpHandler {
 public:
  // Run time.
  bool Pressed = false;
  /// The finger (touch id) or the mouse (kMousePointerId) that pressed the button.
  std::optional<int> Touch;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace wf
