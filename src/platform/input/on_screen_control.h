// Base of on-screen controls (steering wheel, tilt steering, touch buttons): a component that
// writes a value into the control named by its authored path, on the shared virtual device
// of that layout. The action bindings see the value from the next input update on, exactly as
// they see the real device.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace wf {

class OnScreenControl : public Component {
 public:
  /// Path of the device control that receives the value: "<Gamepad>/leftStick/x",
  /// "<Keyboard>/w", ... (a button or an axis).
  std::string m_ControlPath;

  const std::string& controlPath() const { return m_ControlPath; }
  /// Sends a value to the control; false when the path names no button or axis (logged
  /// once) or there is no input system.
  bool SendValueToControl(float value);

  void VisitFields(FieldVisitor& f) override;
  /// A control that goes away (disabled, deactivated, destroyed) returns its value to 0, so a
  /// held on-screen button does not stay pressed.
  void OnDisable() override;

 private:
  float sent_ = 0.0f;
};

}  // namespace wf
