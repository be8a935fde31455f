/*
 * Plays a recorded session by installing a feed on the input system that applies one recorded
 * frame's events per call. The constructor ties the recording's device ids to devices in this run,
 * and Apply resolves events through that map, which follows devices plugged and unplugged during
 * the session. The frame's length has to be read before the frame runs, because PlayFrame moves on
 * to the next one.
 */
#include "replay/session_player.h"

#include <algorithm>
#include <string>

#include "platform/input/input_context.h"
#include "platform/input/input_system.h"

namespace wf {

SessionPlayer::SessionPlayer(Engine& engine, SessionFile session)
    : engine_(engine), session_(std::move(session)) {
  InputSystem* input = engine.Get<InputSystem>();
  if (!input) return;
  InputContext& ctx = input->context();
  // Matched devices leave this list, so two recorded devices never share one here: with two
  // recorded keyboards and one present, the first takes it and the second is created.
  std::vector<InputDevice*> unused;
  for (InputDevice* d : ctx.devices()) {
    if (d->connected() && !d->isVirtual()) unused.push_back(d);
  }
  for (const SessionInput& rec : session_.devices) {
    auto it = std::find_if(unused.begin(), unused.end(),
                           [&](InputDevice* d) { return d->kind() == rec.deviceKind; });
    if (it != unused.end()) {
      devices_[rec.device] = *it;
      unused.erase(it);
    } else {
      devices_[rec.device] =
          &ctx.AddDevice(rec.deviceKind, std::string("Replayed ") + DeviceLayoutName(rec.deviceKind));
    }
  }
  // Removal works from the copied list, so the context's own device list is not changed while it
  // is being walked.
  for (InputDevice* d : unused) ctx.RemoveDevice(*d);
  input->SetFeed([this](InputContext& c) { PlayFrame(c); });
}

SessionPlayer::~SessionPlayer() {
  // The feed captures this object, so it must not outlive it.
  if (InputSystem* input = engine_.Get<InputSystem>()) input->SetFeed({});
}

void SessionPlayer::PlayFrame(InputContext& context) {
  if (Finished()) return;
  for (const SessionInput& e : session_.frames[next_].inputs) Apply(context, e);
  ++next_;
}

void SessionPlayer::Apply(InputContext& ctx, const SessionInput& e) {
  using K = SessionInput::Kind;
  if (e.kind == K::AddDevice) {
    devices_[e.device] =
        &ctx.AddDevice(e.deviceKind, std::string("Replayed ") + DeviceLayoutName(e.deviceKind));
    return;
  }
  // Ids are the recording's, not this run's, hence the lookup.
  auto it = devices_.find(e.device);
  if (it == devices_.end() || !it->second) return;  // the file was checked; never happens
  InputDevice& d = *it->second;
  // A sensor delivered values while recording, so it was on then; the game switched it on
  // through a path the recording leaves out (scripts, the tilt control).
  if (d.kind() == DeviceKind::Accelerometer && !d.enabled() &&
      (e.kind == K::Write || e.kind == K::Accelerate)) {
    ctx.EnableDevice(d);
  }
  switch (e.kind) {
    case K::RemoveDevice:
      ctx.RemoveDevice(d);
      // Later events for this id find no entry and are dropped.
      devices_.erase(it);
      break;
    case K::Write:
      // A control name this device does not have is skipped.
      if (InputControl* c = d.TryGetControl(e.control)) ctx.Write(*c, e.value);
      break;
    case K::MouseMove:
      ctx.MoveMouse(static_cast<Mouse&>(d), e.a, e.b);
      break;
    case K::MouseScroll:
      ctx.ScrollMouse(static_cast<Mouse&>(d), e.a);
      break;
    case K::Touch:
      ctx.TouchEvent(static_cast<Touchscreen&>(d), e.finger, e.phase, e.a);
      break;
    case K::Accelerate:
      ctx.SetAcceleration(static_cast<Accelerometer&>(d), e.g);
      break;
    case K::AddDevice:
      break;
  }
}

}  // namespace wf
