// An observer of the input that reaches the devices from outside the game: hardware events,
// input scripts and direct writes to non-virtual devices. Recording a session taps here;
// what the game derives from that input (on-screen controls writing virtual devices, a
// sensor switched on by the tilt control) is left out, because playing the tapped events
// back makes the game derive it again.
#pragma once

#include <cstdint>

#include "platform/input/input_device.h"
#include "platform/math/vec.h"

namespace wf {

class InputTap {
 public:
  virtual ~InputTap() = default;
  /// A hardware or scripted device was plugged in (its id is the context's).
  virtual void DeviceAdded(const InputDevice& device) = 0;
  virtual void DeviceRemoved(const InputDevice& device) = 0;
  /// A button or axis took a new value.
  virtual void ControlWritten(const InputControl& control, float value) = 0;
  /// Pointer at `position` (pixels, bottom-left origin) after moving by `motion`.
  virtual void MouseMoved(const Mouse& mouse, Vec2 position, Vec2 motion) = 0;
  virtual void MouseScrolled(const Mouse& mouse, Vec2 amount) = 0;
  virtual void Touched(const Touchscreen& screen, int64_t finger, TouchPhase phase, Vec2 position) = 0;
  /// Accelerometer reading in units of gravity (only while the sensor is enabled).
  virtual void Accelerated(const Accelerometer& sensor, Vec3 g) = 0;
};

}  // namespace wf
