/*
 * Turns device events into control values and runs the bound actions after each change. An event
 * method such as Write or TouchEvent notes the next serial, stores values through WriteRaw, which
 * stamps the control and its parents, and then passes that serial to EvaluateSince so that actions
 * can tell what is new. BeginUpdate, the queued events and EndUpdate frame one update, and serial
 * 0 asks for a full evaluation. Removed devices stay in devices_ and are only marked disconnected,
 * so lookups filter on connected(). Actions are held by raw pointer and may come and go while the
 * list is walked.
 */
#include "platform/input/input_context.h"

#include <algorithm>

#include "platform/input/input_action.h"
#include "platform/input/input_tap.h"
#include "platform/log/log.h"

namespace wf {

namespace {
InputContext* g_current = nullptr;
}

// The text is cut at the first '>': in "<Gamepad>/leftStick/x" that is index 8, so the layout is
// "Gamepad" and the control "leftStick/x". Whether the control exists is not checked here. On
// failure out may already hold the new kind, as with "<Mouse>x", so callers must not use it.
bool ControlPath::Parse(std::string_view text, ControlPath& out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = fmt::format("control path \"{0}\": {1}", text, why);
    return false;
  };
  if (text.size() < 3 || text[0] != '<') return fail("expected \"<Layout>/control\"");
  const size_t close = text.find('>');
  if (close == std::string_view::npos) return fail("missing '>'");
  if (!ParseDeviceLayout(text.substr(1, close - 1), out.kind)) return fail("unknown device layout");
  std::string_view rest = text.substr(close + 1);
  if (rest.empty()) {
    out.control.clear();
    return true;
  }
  // A lone trailing slash, as in "<Mouse>/", is an error and not a device path.
  if (rest[0] != '/' || rest.size() < 2) return fail("expected '/' and a control name");
  out.control = std::string(rest.substr(1));
  return true;
}

// Each new context remembers the one it displaces, so a short-lived context can take over as
// current and hand the place back.
InputContext::InputContext() : previous_(g_current) { g_current = this; }

InputContext::~InputContext() {
  // The context does not own the actions, so each one still listed must detach before the context
  // is gone. Entries can be null while UnregisterAction has left holes.
  for (InputAction* a : actions_) {
    if (a) a->DetachContext();
  }
  if (g_current == this) g_current = previous_;
}

InputContext* InputContext::Current() { return g_current; }

// --- devices ---------------------------------------------------------------------------------

std::vector<InputDevice*> InputContext::devices() const {
  std::vector<InputDevice*> out;
  for (const auto& d : devices_) {
    if (d->connected()) out.push_back(d.get());
  }
  return out;
}

// A hardware device ends the search at once, while the first virtual one is only remembered until
// the whole list has been seen.
InputDevice* InputContext::Find(DeviceKind kind) const {
  InputDevice* virt = nullptr;
  for (const auto& d : devices_) {
    if (!d->connected() || d->kind() != kind) continue;
    if (!d->isVirtual()) return d.get();
    if (!virt) virt = d.get();
  }
  return virt;
}

// The casts here and below hold because AddDevice builds the class that matches the kind.
Keyboard* InputContext::keyboard() const { return static_cast<Keyboard*>(Find(DeviceKind::Keyboard)); }
Mouse* InputContext::mouse() const { return static_cast<Mouse*>(Find(DeviceKind::Mouse)); }
Touchscreen* InputContext::touchscreen() const {
  return static_cast<Touchscreen*>(Find(DeviceKind::Touchscreen));
}
Accelerometer* InputContext::accelerometer() const {
  return static_cast<Accelerometer*>(Find(DeviceKind::Accelerometer));
}
Gamepad* InputContext::lastUsedGamepad() const { return lastGamepad_; }

std::vector<Gamepad*> InputContext::gamepads() const {
  std::vector<Gamepad*> out;
  for (const auto& d : devices_) {
    if (d->connected() && d->kind() == DeviceKind::Gamepad) out.push_back(static_cast<Gamepad*>(d.get()));
  }
  return out;
}

// The device is in devices_ and counted in deviceVersion_ before EvaluateSince runs, so handlers
// already see it. The returned reference survives later additions because the vector holds owning
// pointers, not the devices themselves.
InputDevice& InputContext::AddDevice(DeviceKind kind, std::string displayName, bool isVirtual) {
  const int id = nextDeviceId_++;
  std::unique_ptr<InputDevice> d;
  switch (kind) {
    case DeviceKind::Keyboard:
      d = std::make_unique<Keyboard>(*this, id, std::move(displayName));
      break;
    case DeviceKind::Mouse:
      d = std::make_unique<Mouse>(*this, id, std::move(displayName));
      break;
    case DeviceKind::Gamepad:
      d = std::make_unique<Gamepad>(*this, id, std::move(displayName));
      break;
    case DeviceKind::Touchscreen:
      d = std::make_unique<Touchscreen>(*this, id, std::move(displayName));
      break;
    case DeviceKind::Accelerometer:
      d = std::make_unique<Accelerometer>(*this, id, std::move(displayName));
      // A new accelerometer starts switched off, and Write and SetAcceleration ignore it until it
      // is enabled.
      d->SetEnabled(false);
      break;
  }
  d->SetVirtual(isVirtual);
  InputDevice& ref = *d;
  devices_.push_back(std::move(d));
  if (kind == DeviceKind::Gamepad) lastGamepad_ = static_cast<Gamepad*>(&ref);
  ++deviceVersion_;
  log::Debug("[Input] Device added: {0} \"{1}\"", ref.layout(), ref.displayName());
  if (tap_ && !isVirtual) tap_->DeviceAdded(ref);
  EvaluateSince(0);
  return ref;
}

// The object stays in devices_ after this, so pointers to it and to its controls remain valid.
void InputContext::RemoveDevice(InputDevice& device) {
  if (!device.connected()) return;
  if (tap_ && !device.isVirtual()) tap_->DeviceRemoved(device);
  // Return every control to rest while the device still counts, so actions cancel with the
  // control that drove them; then drop it from every binding.
  const uint64_t since = serial_ + 1;
  // Derived values such as anyKey are leaves too, so this loop resets them without
  // OnControlWritten.
  for (const auto& c : device.controls()) {
    if (c->children().empty() && c->raw() != 0.0f) WriteRaw(*c, 0.0f);
  }
  if (device.kind() == DeviceKind::Touchscreen) {
    auto& screen = static_cast<Touchscreen&>(device);
    for (int i = 0; i < Touchscreen::kMaxTouches; ++i) {
      if (screen.slot(i)->IsInProgress()) screen.slot(i)->phase = TouchPhase::Canceled;
    }
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                  [&](const Finger& f) { return f.screen == &screen; }),
                   fingers_.end());
  }
  EvaluateSince(since);
  device.MarkDisconnected();
  ++deviceVersion_;
  if (lastGamepad_ == &device) RecomputeLastGamepad();
  log::Debug("[Input] Device removed: {0} \"{1}\"", device.layout(), device.displayName());
  EvaluateSince(0);
}

// The latest update time wins, and >= gives a tie to the pad added later: if both were last
// updated at 5.0, the second is chosen. With no connected pad the result is nullptr.
void InputContext::RecomputeLastGamepad() {
  lastGamepad_ = nullptr;
  double best = -2.0;
  for (const auto& d : devices_) {
    if (d->connected() && d->kind() == DeviceKind::Gamepad && d->lastUpdateTime() >= best) {
      best = d->lastUpdateTime();
      lastGamepad_ = static_cast<Gamepad*>(d.get());
    }
  }
}

void InputContext::EnableDevice(InputDevice& device) { device.SetEnabled(true); }

// Only accelerometers can be switched off; for other kinds the call does nothing. Values are
// zeroed through WriteRaw because Write would evaluate the actions after every axis instead of
// once.
void InputContext::DisableDevice(InputDevice& device) {
  if (device.kind() != DeviceKind::Accelerometer || !device.enabled()) return;
  const uint64_t since = serial_ + 1;
  for (const auto& c : device.controls()) {
    if (c->children().empty() && c->raw() != 0.0f) WriteRaw(*c, 0.0f);
  }
  device.SetEnabled(false);
  EvaluateSince(since);
}

InputDevice& InputContext::PrimaryDevice(DeviceKind kind) {
  for (const auto& d : devices_) {
    if (d->connected() && d->kind() == kind && !d->isVirtual()) return *d;
  }
  // Added as hardware, so its events reach the tap and the next call finds it instead of adding
  // another.
  InputDevice& d = AddDevice(kind, std::string("Scripted ") + DeviceLayoutName(kind));
  if (kind == DeviceKind::Accelerometer) d.SetEnabled(true);
  return d;
}

InputDevice& InputContext::VirtualDevice(DeviceKind kind) {
  for (const auto& d : devices_) {
    if (d->connected() && d->kind() == kind && d->isVirtual()) return *d;
  }
  InputDevice& d = AddDevice(kind, std::string("Virtual ") + DeviceLayoutName(kind), true);
  if (kind == DeviceKind::Accelerometer) d.SetEnabled(true);
  return d;
}

std::vector<InputControl*> InputContext::FindControls(const ControlPath& path) const {
  std::vector<InputControl*> out;
  // A device path such as "<Gamepad>" names no control, so it matches nothing.
  if (path.control.empty()) return out;
  for (const auto& d : devices_) {
    if (!d->connected() || d->kind() != path.kind) continue;
    if (InputControl* c = d->TryGetControl(path.control)) out.push_back(c);
  }
  return out;
}

std::vector<InputControl*> InputContext::FindControls(std::string_view path) const {
  ControlPath p;
  if (!ControlPath::Parse(path, p, nullptr)) return {};
  return FindControls(p);
}

// --- events ----------------------------------------------------------------------------------

void InputContext::BeginUpdate(double time) {
  // The count rises before any event runs, so a press written in this update carries the number
  // that WasPressedThisFrame compares with.
  ++updateCount_;
  time_ = time;
  inUpdate_ = true;
  // Per-update values return to rest quietly; EndUpdate lets the actions see it, unless an
  // event of this update sets them again first (no cancel and restart while moving).
  for (const auto& d : devices_) {
    if (!d->connected()) continue;
    if (d->kind() == DeviceKind::Mouse) {
      auto& m = static_cast<Mouse&>(*d);
      for (InputControl* c : m.deltaControl().children()) c->SetRaw(0.0f);
      for (InputControl* c : m.scrollControl().children()) c->SetRaw(0.0f);
    } else if (d->kind() == DeviceKind::Touchscreen) {
      auto& s = static_cast<Touchscreen&>(*d);
      for (int i = 0; i < Touchscreen::kMaxTouches; ++i) {
        Touch& t = *s.slot(i);
        // A finished touch stays readable until this point. Its slot cannot go to a new finger
        // earlier, because TouchEvent takes only slots whose phase is None.
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
          t = Touch{};
          if (s.primarySlot == i) s.primarySlot = -1;
        } else if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) {
          t.phase = TouchPhase::Stationary;
        }
        t.delta = {};
        t.beganThisFrame = false;
      }
      for (InputControl* c : s.primaryDelta->children()) c->SetRaw(0.0f);
    }
  }
  std::vector<std::function<void()>> queued;
  // After the swap, an event that queues another one adds it to the next update; pushing into the
  // vector being walked could invalidate the loop.
  queued.swap(queue_);
  for (auto& e : queued) e();
}

void InputContext::EndUpdate() {
  EvaluateSince(0);
  inUpdate_ = false;
}

void InputContext::Update(double time) {
  BeginUpdate(time);
  EndUpdate();
}

// The serial goes to the control and all its parents, so a change of "leftStick/x" also shows on
// "leftStick". Press and release are stamped only when the magnitude crosses kPressPoint, not
// while it moves above or below it. Telling the tap and evaluating actions is left to the callers.
void InputContext::WriteRaw(InputControl& control, float value) {
  const float before = control.Magnitude();
  control.SetRaw(value);
  const uint64_t s = ++serial_;
  for (InputControl* c = &control; c; c = c->parent()) c->changedSerial = s;
  const float after = control.Magnitude();
  constexpr float kPress = InputControl::kPressPoint;
  if (before < kPress && after >= kPress) control.pressedUpdate = updateCount_;
  if (before >= kPress && after < kPress) control.releasedUpdate = updateCount_;
  InputDevice& d = control.device();
  d.MarkUpdated(time_);
  // Any actuation (not a return to rest) makes a gamepad the one used last.
  if (d.kind() == DeviceKind::Gamepad && after > before && d.connected()) {
    lastGamepad_ = static_cast<Gamepad*>(&d);
  }
}

// Stores a value that a device derives during Write, without a second evaluation. With serial_ at
// 10, Write sets since to 11, the key gets 11 and anyKey 12, and one EvaluateSince(11) covers
// both.
void InputContext::WriteDerived(InputControl& control, float value) { WriteRaw(control, value); }

void InputContext::Write(InputControl& control, float value) {
  InputDevice& d = control.device();
  if (!d.connected() || !control.children().empty()) return;
  if (d.kind() == DeviceKind::Accelerometer && !d.enabled()) return;
  // An unchanged value reaches neither the tap nor the actions and gets no new serial.
  if (control.raw() == value) return;
  if (tap_ && !d.isVirtual()) tap_->ControlWritten(control, value);
  const uint64_t since = serial_ + 1;
  WriteRaw(control, value);
  d.OnControlWritten(control);
  EvaluateSince(since);
}

// Write makes its checks when the event runs, so a write to a device removed in the meantime is
// dropped.
void InputContext::QueueWrite(InputControl& control, float value) {
  InputControl* c = &control;
  queue_.push_back([this, c, value] { Write(*c, value); });
}

void InputContext::QueueEvent(std::function<void()> event) { queue_.push_back(std::move(event)); }

void InputContext::MoveMouse(Mouse& mouse, Vec2 position, Vec2 motion) {
  if (!mouse.connected()) return;
  if (tap_ && !mouse.isVirtual()) tap_->MouseMoved(mouse, position, motion);
  const uint64_t since = serial_ + 1;
  InputControl& pos = mouse.positionControl();
  InputControl& delta = mouse.deltaControl();
  // Motion adds up within an update because BeginUpdate zeroes the delta: events of 3 and 2 pixels
  // read as 5.
  const Vec2 d = delta.ReadVec2() + motion;
  if (pos.Child("x")->raw() != position.x) WriteRaw(*pos.Child("x"), position.x);
  if (pos.Child("y")->raw() != position.y) WriteRaw(*pos.Child("y"), position.y);
  if (delta.Child("x")->raw() != d.x) WriteRaw(*delta.Child("x"), d.x);
  if (delta.Child("y")->raw() != d.y) WriteRaw(*delta.Child("y"), d.y);
  EvaluateSince(since);
}

void InputContext::ScrollMouse(Mouse& mouse, Vec2 amount) {
  if (!mouse.connected()) return;
  if (tap_ && !mouse.isVirtual()) tap_->MouseScrolled(mouse, amount);
  const uint64_t since = serial_ + 1;
  InputControl& s = mouse.scrollControl();
  const Vec2 v = s.ReadVec2() + amount;
  // Unlike in MoveMouse, both axes are written every time, so even a zero amount stamps them as
  // changed.
  WriteRaw(*s.Child("x"), v.x);
  WriteRaw(*s.Child("y"), v.y);
  EvaluateSince(since);
}

// Copies the primary touch from its slot into controls; other fingers change only their slot. When
// the touch ends, press goes to 0 while the position keeps the last point.
void InputContext::WriteTouchPrimary(Touchscreen& screen, int slot) {
  if (screen.primarySlot != slot) return;
  const Touch& t = *screen.slot(slot);
  auto set = [&](InputControl* c, float v) {
    if (c->raw() != v) WriteRaw(*c, v);
  };
  set(screen.primaryPosition->Child("x"), t.position.x);
  set(screen.primaryPosition->Child("y"), t.position.y);
  set(screen.primaryDelta->Child("x"), t.delta.x);
  set(screen.primaryDelta->Child("y"), t.delta.y);
  set(screen.primaryPress, t.IsInProgress() ? 1.0f : 0.0f);
}

// fingers_ maps the source's finger id to a slot from down to lift, while touchId is new for each
// tracked contact, so a source may reuse its ids. The tap hears the event before it is matched,
// even if it is then ignored.
void InputContext::TouchEvent(Touchscreen& screen, int64_t finger, TouchPhase phase, Vec2 position) {
  if (!screen.connected()) return;
  if (tap_ && !screen.isVirtual()) tap_->Touched(screen, finger, phase, position);
  const uint64_t since = serial_ + 1;
  auto known = std::find_if(fingers_.begin(), fingers_.end(),
                            [&](const Finger& f) { return f.screen == &screen && f.finger == finger; });
  if (phase == TouchPhase::Began) {
    if (known != fingers_.end()) return;  // a second down of the same finger
    int slot = -1;
    for (int i = 0; i < Touchscreen::kMaxTouches; ++i) {
      if (screen.slot(i)->phase == TouchPhase::None) {
        slot = i;
        break;
      }
    }
    if (slot < 0) return;  // more fingers than slots: the extra ones are not tracked
    Touch& t = *screen.slot(slot);
    t = Touch{};
    t.touchId = nextTouchId_++;
    t.phase = TouchPhase::Began;
    t.position = t.startPosition = position;
    t.startTime = time_;
    t.beganThisFrame = true;
    fingers_.push_back({&screen, finger, slot});
    const Touch* primary = screen.primaryTouch();
    // A new finger becomes primary only if no primary touch is in progress. If A is primary and
    // lifts while B stays down, B is not promoted; the next finger to go down is.
    if (!primary || !primary->IsInProgress()) screen.primarySlot = slot;
    // A finger that is not primary writes no control, so the update time is marked here and not
    // left to WriteRaw.
    screen.MarkUpdated(time_);
    WriteTouchPrimary(screen, slot);
  } else {
    if (known == fingers_.end()) return;
    // The slot is copied out because the erase below invalidates known.
    const int slot = known->slot;
    Touch& t = *screen.slot(slot);
    t.delta += position - t.position;
    t.position = position;
    if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) {
      // A move in the same update as the down keeps Began, so code that polls once per update
      // still sees the start.
      if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
    } else {
      t.phase = phase == TouchPhase::Canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      fingers_.erase(known);
    }
    screen.MarkUpdated(time_);
    WriteTouchPrimary(screen, slot);
  }
  EvaluateSince(since);
}

void InputContext::SetAcceleration(Accelerometer& sensor, Vec3 g) {
  if (!sensor.connected() || !sensor.enabled()) return;
  if (tap_ && !sensor.isVirtual()) tap_->Accelerated(sensor, g);
  const uint64_t since = serial_ + 1;
  InputControl* a = sensor.TryGetControl("acceleration");
  const float v[3] = {g.x, g.y, g.z};
  const char* n[3] = {"x", "y", "z"};
  // All three axes are stored before the single evaluation, so no action sees a mix of old and new
  // readings.
  for (int i = 0; i < 3; ++i) {
    InputControl* c = a->Child(n[i]);
    if (c->raw() != v[i]) WriteRaw(*c, v[i]);
  }
  EvaluateSince(since);
}

// --- actions ---------------------------------------------------------------------------------

void InputContext::RegisterAction(InputAction* action) {
  if (std::find(actions_.begin(), actions_.end(), action) == actions_.end()) actions_.push_back(action);
}

void InputContext::UnregisterAction(InputAction* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  if (it == actions_.end()) return;
  // Erasing during a walk would shift later actions down and make the loop skip one, so the entry
  // becomes a hole.
  if (iterating_ > 0) {
    *it = nullptr;
    actionsHaveHoles_ = true;
  } else {
    actions_.erase(it);
  }
}

void InputContext::EvaluateSince(uint64_t serial) {
  // Handlers may enable, disable or create actions while we walk the list: walk by index
  // (new ones are appended and seen at once) and leave holes for removed ones.
  ++iterating_;
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (InputAction* a = actions_[i]) a->Evaluate(*this, serial);
  }
  // iterating_ is a depth, not a flag: a handler that writes a control starts a nested walk, and
  // only the outermost one may compact the list.
  if (--iterating_ == 0 && actionsHaveHoles_) {
    actions_.erase(std::remove(actions_.begin(), actions_.end(), nullptr), actions_.end());
    actionsHaveHoles_ = false;
  }
}

}  // namespace wf
