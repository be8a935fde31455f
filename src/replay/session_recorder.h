// Records a session while it is played: taps the input context for every event from outside
// the game and notes each frame's length, so the run can be saved and played again exactly.
//
//   SessionRecorder& rec = engine.AddSubsystem<SessionRecorder>(engine, header);
//   ... frames ...
//   rec.Save("crash.wfs", &error);
//
// Add it after the input system: its BeginFrame then closes the frame the input update just
// filled. Events tapped later in a frame (game code writing a hardware device) are played at
// the start of the next frame.
#pragma once

#include <string>

#include "platform/input/input_tap.h"
#include "platform/scene/engine.h"
#include "replay/session_file.h"

namespace wf {

class InputContext;

class SessionRecorder : public Subsystem, public InputTap {
 public:
  /// Starts tapping the engine's input context (devices connected now are noted).
  SessionRecorder(Engine& engine, SessionHeader header);
  ~SessionRecorder() override;

  const SessionFile& Session() const { return session_; }
  /// Writes what was recorded so far.
  bool Save(const std::string& path, std::string* error) const;

  void BeginFrame() override;

  void DeviceAdded(const InputDevice& device) override;
  void DeviceRemoved(const InputDevice& device) override;
  void ControlWritten(const InputControl& control, float value) override;
  void MouseMoved(const Mouse& mouse, Vec2 position, Vec2 motion) override;
  void MouseScrolled(const Mouse& mouse, Vec2 amount) override;
  void Touched(const Touchscreen& screen, int64_t finger, TouchPhase phase, Vec2 position) override;
  void Accelerated(const Accelerometer& sensor, Vec3 g) override;

 private:
  SessionInput& Push(SessionInput::Kind kind, const InputDevice& device);

  Engine& engine_;
  InputContext* context_ = nullptr;
  SessionFile session_;
  std::vector<SessionInput> pending_;
};

}  // namespace wf
