// Input devices and their controls: keyboard, mouse, gamepad, touchscreen, accelerometer.
//
// Every device is a tree of named controls ("w", "leftStick/x", "dpad/left", "delta"). A
// control path names a control of a device layout: "<Keyboard>/w", "<Gamepad>/leftStick/x",
// "<Touchscreen>/delta". Names match case-insensitively, as in authored bindings.
//
// Device objects are owned by the InputContext and live as long as it does: a device that is
// unplugged stays allocated (connected() turns false, its controls read 0), so a pointer kept
// by game code ("the device of the last view delta") stays valid and compares unequal to any
// device plugged in later. Values are updated once per frame by the input update, before
// anything else runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"

namespace wf {

class InputDevice;
class InputContext;

enum class DeviceKind { Keyboard, Mouse, Gamepad, Touchscreen, Accelerometer };

/// Layout name of a device kind as written in control paths ("Keyboard", "Gamepad", ...).
const char* DeviceLayoutName(DeviceKind kind);
/// Parses a layout name (case-insensitive); false when unknown.
bool ParseDeviceLayout(std::string_view name, DeviceKind& out);

enum class ControlType { Button, Axis, Vector2, Vector3 };

/// Whether every device of this layout has a control of this name ("w", "leftStick/x");
/// for checking paths written by players before any such device is plugged in.
bool LayoutHasControl(DeviceKind kind, std::string_view control);

/// One control of a device. Buttons and axes hold a float; vector controls read their
/// "x", "y" (and "z") children.
class InputControl {
 public:
  /// A button counts as pressed from this value up.
  static constexpr float kPressPoint = 0.5f;

  InputControl(InputDevice& device, std::string name, ControlType type, InputControl* parent);
  InputControl(const InputControl&) = delete;
  InputControl& operator=(const InputControl&) = delete;

  /// Name inside the device, with the parents' names: "leftStick/x".
  const std::string& name() const { return name_; }
  /// Full path: "<Gamepad>/leftStick/x".
  std::string path() const;
  InputDevice& device() const { return *device_; }
  ControlType type() const { return type_; }
  InputControl* parent() const { return parent_; }
  const std::vector<InputControl*>& children() const { return children_; }

  /// Button or axis value; the length of a vector control.
  float ReadValue() const;
  /// Vector value; (value, 0) for a button or an axis.
  Vec2 ReadVec2() const;
  Vec3 ReadVec3() const;
  /// How far the control is from rest (absolute value, or vector length).
  float Magnitude() const;

  /// Held down now (buttons; any control whose magnitude reaches the press point).
  bool IsPressed() const { return Magnitude() >= kPressPoint; }
  /// Went down (up) at some point during this frame's input update, even if it came back.
  bool WasPressedThisFrame() const;
  bool WasReleasedThisFrame() const;

  // Used by the input context.
  void SetRaw(float v) { value_ = v; }
  float raw() const { return value_; }
  void AddChild(InputControl* c) { children_.push_back(c); }
  InputControl* Child(std::string_view shortName) const;
  uint64_t changedSerial = 0;
  uint64_t pressedUpdate = 0;
  uint64_t releasedUpdate = 0;

 private:
  InputDevice* device_;
  std::string name_;
  ControlType type_;
  InputControl* parent_;
  std::vector<InputControl*> children_;
  float value_ = 0.0f;
};

class InputDevice {
 public:
  InputDevice(InputContext& context, DeviceKind kind, int id, std::string displayName);
  virtual ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  DeviceKind kind() const { return kind_; }
  const char* layout() const { return DeviceLayoutName(kind_); }
  /// Unique within the context, never reused.
  int id() const { return id_; }
  /// "Keyboard", "Xbox 360 Controller", "Virtual Gamepad", ...
  const std::string& displayName() const { return displayName_; }
  /// False once unplugged; an unplugged device never comes back (a new one is created).
  bool connected() const { return connected_; }
  /// Fed by on-screen controls rather than hardware.
  bool isVirtual() const { return virtual_; }
  /// Sensors deliver values only while enabled; other devices are always enabled.
  bool enabled() const { return enabled_; }

  /// The control with this name ("leftStick/x", case-insensitive); nullptr when none.
  InputControl* TryGetControl(std::string_view name) const;
  const std::vector<std::unique_ptr<InputControl>>& controls() const { return controls_; }

  /// Game time of the last change of any of its controls, seconds; -1 before any.
  double lastUpdateTime() const { return lastUpdateTime_; }

  InputContext& context() const { return *context_; }

  // Used by the input context.
  void MarkDisconnected() { connected_ = false; }
  void SetVirtual(bool v) { virtual_ = v; }
  void SetEnabled(bool e) { enabled_ = e; }
  void MarkUpdated(double time) { lastUpdateTime_ = time; }
  /// Called after a control of this device was written, so derived values follow.
  virtual void OnControlWritten(InputControl& control) {}

 protected:
  InputControl& Add(std::string name, ControlType type, InputControl* parent = nullptr);
  InputControl& AddVector2(std::string name, ControlType childType = ControlType::Axis);
  /// Makes `alias` another name of an existing control.
  void AddAlias(std::string alias, InputControl& control);

 private:
  InputContext* context_;
  DeviceKind kind_;
  int id_;
  std::string displayName_;
  bool connected_ = true;
  bool virtual_ = false;
  bool enabled_ = true;
  double lastUpdateTime_ = -1.0;
  std::vector<std::unique_ptr<InputControl>> controls_;
  std::vector<std::pair<std::string, InputControl*>> aliases_;
};

/// Physical keys by their position on a US layout: "a".."z", "digit0".."digit9", "f1".."f12",
/// "space", "enter", "escape", "tab", "backspace", "leftShift", "rightShift", "leftCtrl",
/// "rightCtrl", "leftAlt", "rightAlt", "upArrow", "downArrow", "leftArrow", "rightArrow",
/// "numpad0".."numpad9", "numpadPlus", "numpadMinus", "numpadMultiply", "numpadDivide",
/// "numpadEnter", "numpadPeriod", ... and "anyKey" (pressed while any key is held).
/// The phone's back button is "escape".
class Keyboard : public InputDevice {
 public:
  Keyboard(InputContext& context, int id, std::string displayName);
  /// The key control; unknown names give a key that is never pressed (and a warning once).
  const InputControl& Key(std::string_view name) const;
  bool IsPressed(std::string_view key) const { return Key(key).IsPressed(); }
  bool WasPressedThisFrame(std::string_view key) const { return Key(key).WasPressedThisFrame(); }
  bool WasReleasedThisFrame(std::string_view key) const { return Key(key).WasReleasedThisFrame(); }
  /// Every key name this keyboard has, in a fixed order.
  static const std::vector<std::string>& KeyNames();
  void OnControlWritten(InputControl& control) override;

 private:
  InputControl* anyKey_ = nullptr;
  std::unique_ptr<InputControl> unknown_;
  mutable std::vector<std::string> warned_;
};

/// Pointer in screen pixels, origin at the bottom left, y up.
/// Controls: "position", "delta" (movement during this frame's update), "scroll",
/// "leftButton", "rightButton", "middleButton".
class Mouse : public InputDevice {
 public:
  Mouse(InputContext& context, int id, std::string displayName);
  Vec2 position() const { return position_->ReadVec2(); }
  Vec2 delta() const { return delta_->ReadVec2(); }
  const InputControl& leftButton() const { return *left_; }
  const InputControl& rightButton() const { return *right_; }
  const InputControl& middleButton() const { return *middle_; }
  InputControl& positionControl() { return *position_; }
  InputControl& deltaControl() { return *delta_; }
  InputControl& scrollControl() { return *scroll_; }

 private:
  InputControl *position_, *delta_, *scroll_, *left_, *right_, *middle_;
};

/// Controls: "leftStick", "rightStick" (with "x", "y"), "leftTrigger", "rightTrigger" (0..1),
/// "leftShoulder", "rightShoulder", "buttonSouth", "buttonEast", "buttonWest", "buttonNorth",
/// "dpad" (with "up", "down", "left", "right", and "x", "y" derived from them),
/// "leftStickPress", "rightStickPress", "start", "select". Stick y is positive up.
/// A steering wheel that SDL reports as one is a Gamepad too (isWheel): its wheel is the
/// left stick's x, so the same bindings drive it.
class Gamepad : public InputDevice {
 public:
  Gamepad(InputContext& context, int id, std::string displayName);
  Vec2 leftStick() const { return leftStick_->ReadVec2(); }
  Vec2 rightStick() const { return rightStick_->ReadVec2(); }
  const InputControl& Button(std::string_view name) const;
  void OnControlWritten(InputControl& control) override;

  /// Asks for a rumble: low and high frequency motor strengths 0..1 for `milliseconds`.
  /// The input system plays it on the hardware when it has motors; false when the request
  /// goes nowhere (no motors, a virtual pad). The last request stays readable.
  bool Rumble(float low, float high, int milliseconds);
  struct RumbleRequest {
    float low = 0.0f, high = 0.0f;
    int milliseconds = 0;
    int64_t serial = 0;  ///< counts requests
  };
  const RumbleRequest& lastRumble() const { return rumble_; }
  bool isWheel = false;
  /// Set by the input system for hardware that can rumble.
  std::function<bool(const RumbleRequest&)> rumbleSink;

 private:
  RumbleRequest rumble_;
  InputControl *leftStick_, *rightStick_, *dpad_;
  std::unique_ptr<InputControl> unknown_;
};

enum class TouchPhase { None, Began, Moved, Stationary, Ended, Canceled };

/// One finger on the touchscreen. Positions are screen pixels, origin bottom left.
struct Touch {
  /// Unique per press, never reused: a handle that can be kept across frames.
  int touchId = 0;
  TouchPhase phase = TouchPhase::None;
  Vec2 position;
  Vec2 startPosition;
  /// Movement since the last input update, pixels.
  Vec2 delta;
  /// Game time the finger went down, seconds.
  double startTime = 0.0;
  /// The press went down during this frame's input update.
  bool beganThisFrame = false;

  /// Began, moved or stationary: the finger is still down.
  bool IsInProgress() const {
    return phase == TouchPhase::Began || phase == TouchPhase::Moved || phase == TouchPhase::Stationary;
  }
};

/// Touches in slot order (a new finger takes the first free slot). A touch that ended stays
/// in the list, with phase Ended, for the frame in which it ended.
/// Controls: "primaryTouch/position", "primaryTouch/delta", "primaryTouch/press", also named
/// "position", "delta", "press". The primary touch is the finger that went down while no
/// other was down; it stays primary until it lifts.
class Touchscreen : public InputDevice {
 public:
  static constexpr int kMaxTouches = 10;
  Touchscreen(InputContext& context, int id, std::string displayName);

  /// Touches in use this frame (in progress or ended this frame), in slot order.
  std::vector<const Touch*> touches() const;
  /// The touch with this id while it is in the list; nullptr once it is gone.
  const Touch* FindTouch(int touchId) const;
  /// The primary touch while it is in the list; nullptr otherwise.
  const Touch* primaryTouch() const;
  int touchCountInProgress() const;

  // Used by the input context.
  Touch* slot(int i) { return &slots_[i]; }
  int primarySlot = -1;
  InputControl *primaryPosition, *primaryDelta, *primaryPress;

 private:
  Touch slots_[kMaxTouches];
};

/// Device acceleration in units of gravity, x to the right of the screen, y up the screen,
/// z out of it. Control: "acceleration" (with "x", "y", "z"). Delivers values only while
/// enabled (InputContext::EnableDevice).
class Accelerometer : public InputDevice {
 public:
  Accelerometer(InputContext& context, int id, std::string displayName);
  Vec3 acceleration() const { return acceleration_->ReadVec3(); }

 private:
  InputControl* acceleration_;
};

}  // namespace wf
