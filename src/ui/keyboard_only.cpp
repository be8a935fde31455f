/*
 * Deactivates its whole object on mobile platforms when it awakes.
 */
#include "ui/keyboard_only.h"

#include "core/mobile_platform.h"
#include "platform/scene/object.h"

namespace wf {

void KeyboardOnly::Awake() {
  if (IsMobilePlatform()) object().SetActive(false);
}

}  // namespace wf
