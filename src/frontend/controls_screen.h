// The controls screen: each action's keyboard and gamepad bindings, changed by picking a
// cell and pressing the new key or button (two keys, left then right, for steering on the
// keyboard). Bindings another action also uses are shown in the warning colour and named
// below the table; "Restore defaults" brings back the game's own. Changes are saved to
// bindings.json at once and reach the car being driven.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/input/input_device.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class Button;
class Text;

class ControlsScreen : public Component {
 public:
  std::function<void()> onBack;

  /// Makes the table inside this component's object (a panel).
  void Build();
  /// Shows the bindings as they are now.
  void Refresh();
  void Update() override;
  void OnDisable() override { StopListening(); }

  /// Starts waiting for the control to bind to `action` on `device`.
  void Listen(const std::string& action, DeviceKind device);
  void StopListening();
  bool Listening() const { return !listenAction_.empty(); }
  /// The line under the table (what to press, conflicts, errors).
  std::string Status() const;

  /// Display names of the actions, in the map's order.
  static const std::vector<std::pair<const char*, const char*>>& Actions();

 private:
  struct Row {
    std::string action;
    Ref<Button> keyboard, gamepad;
  };
  /// A control that went down this frame on a device of that kind: its path, or empty.
  std::string PressedControl(DeviceKind device) const;
  void SetStatus(const std::string& text, bool warning);

  std::vector<Row> rows_;
  Ref<Text> status_;
  std::string listenAction_;
  DeviceKind listenDevice_ = DeviceKind::Keyboard;
  int needed_ = 1;
  std::vector<std::string> captured_;
  int64_t listenFrom_ = 0;
};

}  // namespace wf
