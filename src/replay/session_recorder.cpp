/*
 * Gathers input events in a pending list as the tap reports them, then at each BeginFrame moves
 * them, with that frame's length, into a new recorded frame. The tap callbacks go through Push,
 * which stamps the event's kind and device id before they add their own values. Without an input
 * system no tap is set and frames carry lengths alone.
 */
#include "replay/session_recorder.h"

#include "platform/input/input_context.h"
#include "platform/input/input_system.h"

namespace wf {

SessionRecorder::SessionRecorder(Engine& engine, SessionHeader header) : engine_(engine) {
  session_.header = std::move(header);
  if (InputSystem* input = engine.Get<InputSystem>()) context_ = &input->context();
  if (!context_) return;
  for (InputDevice* d : context_->devices()) {
    if (!d->connected() || d->isVirtual()) continue;
    SessionInput e;
    e.kind = SessionInput::Kind::AddDevice;
    e.device = static_cast<uint32_t>(d->id());
    e.deviceKind = d->kind();
    session_.devices.push_back(e);
  }
  context_->SetTap(this);
}

SessionRecorder::~SessionRecorder() {
  // Another tap set since then is left in place.
  if (context_ && context_->tap() == this) context_->SetTap(nullptr);
}

bool SessionRecorder::Save(const std::string& path, std::string* error) const {
  // Events still pending belong to no frame yet and are not written.
  return SaveSession(path, session_, error);
}

void SessionRecorder::BeginFrame() {
  SessionFrame f;
  f.dt = engine_.GetTime().UnscaledDeltaTime();
  // The new frame's list is empty, so the swap also empties pending_ for the next frame.
  f.inputs.swap(pending_);
  session_.frames.push_back(std::move(f));
}

// The reference points into pending_ and holds until the next Push, which may move the storage;
// callers fill it in at once.
SessionInput& SessionRecorder::Push(SessionInput::Kind kind, const InputDevice& device) {
  SessionInput& e = pending_.emplace_back();
  e.kind = kind;
  e.device = static_cast<uint32_t>(device.id());
  return e;
}

void SessionRecorder::DeviceAdded(const InputDevice& device) {
  Push(SessionInput::Kind::AddDevice, device).deviceKind = device.kind();
}

void SessionRecorder::DeviceRemoved(const InputDevice& device) {
  Push(SessionInput::Kind::RemoveDevice, device);
}

void SessionRecorder::ControlWritten(const InputControl& control, float value) {
  SessionInput& e = Push(SessionInput::Kind::Write, control.device());
  // Kept by name, so playback can look it up on a different device of the same kind.
  e.control = control.name();
  e.value = value;
}

void SessionRecorder::MouseMoved(const Mouse& mouse, Vec2 position, Vec2 motion) {
  SessionInput& e = Push(SessionInput::Kind::MouseMove, mouse);
  e.a = position;
  e.b = motion;
}

void SessionRecorder::MouseScrolled(const Mouse& mouse, Vec2 amount) {
  Push(SessionInput::Kind::MouseScroll, mouse).a = amount;
}

void SessionRecorder::Touched(const Touchscreen& screen, int64_t finger, TouchPhase phase, Vec2 position) {
  SessionInput& e = Push(SessionInput::Kind::Touch, screen);
  e.finger = finger;
  e.phase = phase;
  e.a = position;
}

void SessionRecorder::Accelerated(const Accelerometer& sensor, Vec3 g) {
  Push(SessionInput::Kind::Accelerate, sensor).g = g;
}

}  // namespace wf
