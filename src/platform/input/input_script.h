// Timed input read from a JSON file and played through the device layer by game time, so a
// scripted run goes through exactly the path a played one does.
//
//   [ { "t": 0.5, "press": "<Keyboard>/w" },
//     { "t": 2.0, "release": "<Keyboard>/w" },
//     { "t": 1.0, "set": "<Gamepad>/leftStick/x", "value": 0.5 },
//     { "t": 1.2, "mouseMove": [10, -4] },            // relative, pixels, y up
//     { "t": 1.3, "mousePosition": [640, 360] },      // absolute, pixels from the bottom left
//     { "t": 1.5, "touch": 0, "phase": "began", "position": [100, 200] },  // also "moved", "ended",
//     "canceled" { "t": 3.0, "disconnect": "<Gamepad>" }, { "t": 4.0, "connect": "<Gamepad>" } ]
//
// An event plays in the first input update whose game time has reached its "t"; events due
// in the same update play in file order. Time spent paused counts at real speed, so a
// script goes on driving the pause menu it opened. Controls go to the device of their layout that is
// plugged in (one is created when there is none, e.g. a gamepad in a headless run).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_context.h"

namespace wf {

class InputScript {
 public:
  enum class Kind { Set, MouseMove, MousePosition, Touch, Connect, Disconnect };
  struct Event {
    double t = 0.0;
    Kind kind = Kind::Set;
    ControlPath path;
    float value = 0.0f;
    Vec2 vector;
    int finger = 0;
    TouchPhase phase = TouchPhase::Began;
  };

  /// Reads a script; false with "event 3: ..." in `error` when it is not valid.
  bool Parse(std::string_view text, std::string* error);
  /// Reads a script file; false with the file name and the problem in `error`.
  bool Load(const std::string& path, std::string* error);

  /// Plays every event due at game time `now` that has not played yet. Call inside an update.
  void Play(InputContext& context, double now);
  bool finished() const { return next_ >= events_.size(); }
  const std::vector<Event>& events() const { return events_; }
  /// Starts over from the first event.
  void Rewind() { next_ = 0; }

 private:
  std::vector<Event> events_;
  size_t next_ = 0;
};

}  // namespace wf
