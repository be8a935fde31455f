/*
 * Registers five touch and mobile interface components with the type registry; each name is a
 * separate string, so renaming a class does not change the name it is registered under.
 */
#include "input/touch_types.h"

#include "input/mobile_ui.h"
#include "input/on_screen_button.h"
#include "input/steering_wheel_control.h"
#include "input/tilt_control.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterTouchTypes(TypeRegistry& registry) {
  registry.Component<SteerWheelControlUI>("SteerWheelControlUI");
  registry.Component<AccelerometerControl>("AccelerometerControl");
  registry.Component<OnScreenButtonCustom>("OnScreenButtonCustom");
  registry.Component<MobileUI>("MobileUI");
  registry.Component<MobileButtonsPanel>("MobileButtonsPanel");
}

}  // namespace wf
