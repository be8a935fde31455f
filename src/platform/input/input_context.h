// The device layer and the action update, without any library behind it: devices come and
// go, their controls are written one event at a time, and after each event the actions bound
// to the changed controls raise their notifications. The InputSystem subsystem feeds it from
// SDL once per frame; tests and input scripts feed it directly.
//
// One update per frame:
//   BeginUpdate(time)   per-frame values restart: mouse and touch deltas to 0, touches that
//                       ended last frame leave the list, "this frame" flags clear
//   Write/MoveMouse/Touch/... events, each evaluated at once (queued writes first)
//   EndUpdate()         every enabled action is evaluated once more (deltas back at rest,
//                       actions enabled since the last update)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_device.h"

namespace wf {

class InputAction;
class InputTap;

/// "<Gamepad>/leftStick/x" split into the layout and the control name.
struct ControlPath {
  DeviceKind kind = DeviceKind::Keyboard;
  std::string control;  // "leftStick/x"; empty for a device path ("<Gamepad>")

  /// False with a message when the text is not "<Layout>" or "<Layout>/control".
  static bool Parse(std::string_view text, ControlPath& out, std::string* error);
};

class InputContext {
 public:
  InputContext();
  ~InputContext();
  InputContext(const InputContext&) = delete;
  InputContext& operator=(const InputContext&) = delete;

  /// The context created last that is still alive (the running engine's); nullptr if none.
  static InputContext* Current();

  /// Counts input updates; 0 before the first.
  uint64_t updateCount() const { return updateCount_; }
  /// Game time of the current update, seconds.
  double time() const { return time_; }
  bool inUpdate() const { return inUpdate_; }

  // --- devices -------------------------------------------------------------------------------

  /// Connected devices in the order they were added.
  std::vector<InputDevice*> devices() const;
  /// The connected device of the kind (hardware preferred over virtual); nullptr when none.
  /// This is the presence test: "a keyboard is present" is keyboard() != nullptr.
  InputDevice* Find(DeviceKind kind) const;
  Keyboard* keyboard() const;
  Mouse* mouse() const;
  Touchscreen* touchscreen() const;
  Accelerometer* accelerometer() const;
  /// The gamepad used (or plugged in) most recently among the connected ones.
  Gamepad* lastUsedGamepad() const;
  std::vector<Gamepad*> gamepads() const;

  /// Plugs in a new device; a plugged gamepad becomes the most recently used one.
  InputDevice& AddDevice(DeviceKind kind, std::string displayName, bool isVirtual = false);
  /// Unplugs: its controls return to rest first (so actions they drive cancel), then it
  /// disconnects for good. Repeating is harmless.
  void RemoveDevice(InputDevice& device);
  /// Sensors deliver values only while enabled; disabling returns them to rest.
  void EnableDevice(InputDevice& device);
  void DisableDevice(InputDevice& device);
  /// Changes whenever the set of connected devices changes.
  uint64_t deviceVersion() const { return deviceVersion_; }

  /// The connected hardware device of the kind, else a new one that scripts drive.
  InputDevice& PrimaryDevice(DeviceKind kind);
  /// The shared virtual device of the kind that on-screen controls write into; created on
  /// first use.
  InputDevice& VirtualDevice(DeviceKind kind);

  /// Controls of connected devices that the path names, in device order.
  std::vector<InputControl*> FindControls(const ControlPath& path) const;
  std::vector<InputControl*> FindControls(std::string_view path) const;

  // --- events --------------------------------------------------------------------------------

  void BeginUpdate(double time);
  void EndUpdate();
  /// BeginUpdate, queued writes, EndUpdate.
  void Update(double time);

  /// Sets a button or axis now and evaluates the actions that read it. Vector controls are
  /// written through their "x"/"y" children.
  void Write(InputControl& control, float value);
  /// Queues a write for the next update (on-screen controls write during the frame).
  void QueueWrite(InputControl& control, float value);
  /// Queues any event for the next update, in order with the queued writes.
  void QueueEvent(std::function<void()> event);
  /// Pointer moved to `position` (pixels, bottom-left origin) by `motion` since the last event.
  void MoveMouse(Mouse& mouse, Vec2 position, Vec2 motion);
  void ScrollMouse(Mouse& mouse, Vec2 amount);
  /// Finger `finger` (any id of the source, stable while it is down) went down, moved or
  /// lifted at `position`. Moves and lifts of unknown fingers are ignored.
  void TouchEvent(Touchscreen& screen, int64_t finger, TouchPhase phase, Vec2 position);
  /// Accelerometer reading in units of gravity (ignored while the sensor is disabled).
  void SetAcceleration(Accelerometer& sensor, Vec3 g);

  /// Every event from outside the game passes the tap (nullptr: none); it must outlive
  /// its use here.
  void SetTap(InputTap* tap) { tap_ = tap; }
  InputTap* tap() const { return tap_; }

  // Used by devices and actions.
  void WriteDerived(InputControl& control, float value);
  void RegisterAction(InputAction* action);
  void UnregisterAction(InputAction* action);

 private:
  void WriteRaw(InputControl& control, float value);
  void EvaluateSince(uint64_t serial);
  void WriteTouchPrimary(Touchscreen& screen, int slot);
  void RecomputeLastGamepad();

  uint64_t updateCount_ = 0;
  uint64_t serial_ = 0;
  uint64_t deviceVersion_ = 1;
  double time_ = 0.0;
  bool inUpdate_ = false;
  int nextDeviceId_ = 1;
  int nextTouchId_ = 1;
  std::vector<std::unique_ptr<InputDevice>> devices_;
  Gamepad* lastGamepad_ = nullptr;
  std::vector<std::function<void()>> queue_;
  std::vector<InputAction*> actions_;
  int iterating_ = 0;
  bool actionsHaveHoles_ = false;
  struct Finger {
    Touchscreen* screen;
    int64_t finger;
    int slot;
  };
  std::vector<Finger> fingers_;
  InputContext* previous_ = nullptr;
  InputTap* tap_ = nullptr;
};

}  // namespace wf
