/*
 * Turns a JSON list of timed events into typed ones and replays them into an InputContext. Load
 * reads the file's text and hands it to Parse, which checks each entry, resolves control names
 * against a throwaway context with one device of each kind, and sorts the result by time. Play
 * then moves a single cursor, next_, through the sorted list as the time it is given grows. One
 * bad entry rejects the whole script, so a half-read script does not play.
 */
#include "platform/input/input_script.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/store/json_value.h"
#include "platform/store/text_file.h"

namespace wf {

namespace {

using nlohmann::json;

// Scripted fingers never collide with a real screen's finger ids.
constexpr int64_t kScriptFingerBase = -1000000;

// Fills x and y as two floats starting at &out.x, so it relies on y directly following x in Vec2.
bool ReadVec2(const json& j, Vec2& out) {
  std::string why;
  return jsonv::ReadFloats(j, &out.x, 2, why);
}

}  // namespace

bool InputScript::Parse(std::string_view text, std::string* error) {
  // List and cursor are reset before anything can fail, so a rejected script is an empty one:
  // finished() is true and Play does nothing.
  events_.clear();
  next_ = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    events_.clear();
    return false;
  };
  // The reader would stop at a NUL and drop the events after it without a word.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    return fail(fmt::format("a NUL byte at offset {0} (not a text file)", nul));
  // The last argument turns exceptions off: malformed text gives a discarded value, which the next
  // line tests.
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_array()) return fail("an input script is a list of events");
  InputContext probe;  // tells which control names exist
  for (DeviceKind k : {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::Gamepad, DeviceKind::Touchscreen,
                       DeviceKind::Accelerometer}) {
    probe.AddDevice(k, "probe");
  }
  for (size_t i = 0; i < doc.size(); ++i) {
    const json& j = doc[i];
    // The number in the message is the zero-based place in the file, taken before sorting: "event
    // 3" is the fourth entry.
    auto bad = [&](const std::string& why) { return fail(fmt::format("event {0}: {1}", i, why)); };
    if (!j.is_object()) return bad("not an object");
    Event e;
    std::string why;
    if (!j.contains("t")) return bad("missing the time \"t\" (seconds)");
    if (!jsonv::ReadDouble(j["t"], e.t, why, 0.0)) return bad("\"t\" (seconds) " + why);
    // Reads the path under `key`; returns what is wrong with it, empty when it is fine.
    auto controlPath = [&](const char* key, bool device) -> std::string {
      if (!j[key].is_string())
        return fmt::format("\"{0}\" takes a {1} path", key, device ? "device" : "control");
      std::string why;
      if (!ControlPath::Parse(j[key].get<std::string>(), e.path, &why)) return why;
      // A device path must have no control part, a control path must have one. With device true,
      // "<Gamepad>" passes and "<Gamepad>/start" is refused; with device false it is the other way
      // round.
      if (device != e.path.control.empty()) {
        return device ? "expected a device path such as \"<Gamepad>\"" : "expected a control path";
      }
      if (!device) {
        auto controls = probe.FindControls(e.path);
        if (controls.empty())
          return fmt::format("the {0} has no control \"{1}\"", DeviceLayoutName(e.path.kind), e.path.control);
        // A vector control reads its children, so a value set on the parent would not show.
        // "<Gamepad>/leftStick" is refused, "<Gamepad>/leftStick/x" is accepted.
        if (!controls[0]->children().empty())
          return fmt::format("\"{0}\" has parts: set its \"x\" or \"y\"", e.path.control);
      }
      return {};
    };
    // The keys are tested in this order and the first match decides the kind: an entry with both
    // "press" and "release" is a press.
    if (j.contains("press") || j.contains("release")) {
      const char* key = j.contains("press") ? "press" : "release";
      if (auto why = controlPath(key, false); !why.empty()) return bad(why);
      e.kind = Kind::Set;
      e.value = j.contains("press") ? 1.0f : 0.0f;
    } else if (j.contains("set")) {
      if (auto why = controlPath("set", false); !why.empty()) return bad(why);
      if (!j.contains("value")) return bad("\"set\" needs a number \"value\"");
      e.kind = Kind::Set;
      if (!jsonv::ReadFloat(j["value"], e.value, why)) return bad("\"value\" " + why);
    } else if (j.contains("mouseMove")) {
      e.kind = Kind::MouseMove;
      if (!ReadVec2(j["mouseMove"], e.vector)) return bad("\"mouseMove\" takes [dx, dy]");
    } else if (j.contains("mousePosition")) {
      e.kind = Kind::MousePosition;
      if (!ReadVec2(j["mousePosition"], e.vector)) return bad("\"mousePosition\" takes [x, y]");
    } else if (j.contains("touch")) {
      e.kind = Kind::Touch;
      // Finger numbers are offset below a base so they never meet a real screen's ids.
      int finger = 0;
      if (!jsonv::ReadInt(j["touch"], finger, why, 0, 1000000))
        return bad("\"touch\" (finger number) " + why);
      e.finger = finger;
      const std::string phase =
          j.contains("phase") && j["phase"].is_string() ? j["phase"].get<std::string>() : "";
      if (phase == "began")
        e.phase = TouchPhase::Began;
      else if (phase == "moved")
        e.phase = TouchPhase::Moved;
      else if (phase == "ended")
        e.phase = TouchPhase::Ended;
      else if (phase == "canceled")
        e.phase = TouchPhase::Canceled;
      else
        return bad("\"phase\" must be \"began\", \"moved\", \"ended\" or \"canceled\"");
      if (!j.contains("position") || !ReadVec2(j["position"], e.vector))
        return bad("a touch needs \"position\": [x, y]");
    } else if (j.contains("connect") || j.contains("disconnect")) {
      const char* key = j.contains("connect") ? "connect" : "disconnect";
      e.kind = j.contains("connect") ? Kind::Connect : Kind::Disconnect;
      if (auto why = controlPath(key, true); !why.empty()) return bad(why);
    } else {
      return bad(
          "expected one of \"press\", \"release\", \"set\", \"mouseMove\", \"mousePosition\", \"touch\", "
          "\"connect\", \"disconnect\"");
    }
    events_.push_back(e);
  }
  // The sort must be stable to keep file order among equal times: entries at 2.0, 1.0 and 1.0 play
  // as the two at 1.0 in written order, then the one at 2.0.
  std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.t < b.t; });
  return true;
}

// When the file cannot be read, Parse is not reached and events from an earlier load remain; when
// its text is invalid, Parse has cleared them.
bool InputScript::Load(const std::string& path, std::string* error) {
  std::string text, why;
  if (ReadTextFile(path, text, why) != TextFileStatus::Ok) {
    if (error) *error = fmt::format("input script {0}: {1}", path, why);
    return false;
  }
  if (!Parse(text, &why)) {
    if (error) *error = fmt::format("input script {0}: {1}", path, why);
    return false;
  }
  return true;
}

// Catches up after a long frame: with events at 1.0 and 1.2, a call at 1.25 plays both, in that
// order. The cursor does not go back by itself; Rewind does that.
void InputScript::Play(InputContext& ctx, double now) {
  // A little slack so an event at t = 0.6 plays in the frame whose accumulated time reads
  // 0.59999999.
  constexpr double kSlack = 1e-6;
  while (next_ < events_.size() && events_[next_].t <= now + kSlack) {
    const Event& e = events_[next_++];
    switch (e.kind) {
      case Kind::Set: {
        InputDevice& d = ctx.PrimaryDevice(e.path.kind);
        // An accelerometer delivers values only while enabled, so a scripted reading switches it
        // on first.
        if (d.kind() == DeviceKind::Accelerometer && !d.enabled()) ctx.EnableDevice(d);
        if (InputControl* c = d.TryGetControl(e.path.control)) ctx.Write(*c, e.value);
        break;
      }
      case Kind::MouseMove: {
        auto& m = static_cast<Mouse&>(ctx.PrimaryDevice(DeviceKind::Mouse));
        ctx.MoveMouse(m, m.position() + e.vector, e.vector);
        break;
      }
      case Kind::MousePosition: {
        auto& m = static_cast<Mouse&>(ctx.PrimaryDevice(DeviceKind::Mouse));
        // The movement is derived from the jump: from (100, 50) to (110, 40) the delta is (10,
        // -10).
        ctx.MoveMouse(m, e.vector, e.vector - m.position());
        break;
      }
      case Kind::Touch: {
        auto& s = static_cast<Touchscreen&>(ctx.PrimaryDevice(DeviceKind::Touchscreen));
        // Finger 2 becomes id -1000002. The same number gives the same id in each event, which
        // ties the began, moved and ended events of one press together.
        ctx.TouchEvent(s, kScriptFingerBase - e.finger, e.phase, e.vector);
        break;
      }
      case Kind::Connect:
        // Adds a new device without looking for one of the same kind that is already there.
        ctx.AddDevice(e.path.kind, std::string("Scripted ") + DeviceLayoutName(e.path.kind));
        break;
      case Kind::Disconnect:
        if (InputDevice* d = ctx.Find(e.path.kind)) ctx.RemoveDevice(*d);
        break;
    }
  }
}

}  // namespace wf
