// A recorded session: what a run needs to play again exactly. The game is deterministic for
// a given level, car, seed, physics step, frame lengths and input, so that is all it holds:
// the level by its build-list name, the car by its line-up index or, for the player's own car,
// by its folder name (its index depends on the cars folder), the seed, the physics step, and
// per rendered frame its length and the input events that reached the devices in it.
//
// On disk (little endian):
//   "WFSESSN\0"  magic, 8 bytes
//   u32          format version (kSessionFormatVersion)
//   u32          payload length in bytes
//   payload      header, initial devices, frames (see session_file.cpp)
//   u32          CRC-32 of everything before it
// Every count and length is checked against what is left and against fixed limits, strings
// are names (a level, a control) checked against what the game knows, never paths, and
// nothing in the file is run: a damaged or foreign file is refused with one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_device.h"
#include "platform/math/vec.h"

namespace wf {

/// Raised whenever the layout below or the meaning of its fields changes.
constexpr uint32_t kSessionFormatVersion = 2;

struct SessionHeader {
  /// Build-list name of the level ("test_track").
  std::string level;
  /// Index of the player's car in the built-in line-up (the game settings' vehicle list).
  int car = 0;
  /// The player's own car by its folder name; empty for a built-in car.
  std::string carName;
  uint64_t seed = 0;
  /// Physics step, seconds.
  float fixedStep = 0.02f;
  /// Phone rig and touch controls.
  bool mobile = false;
};

struct SessionInput {
  enum class Kind : uint8_t { AddDevice, RemoveDevice, Write, MouseMove, MouseScroll, Touch, Accelerate };
  Kind kind = Kind::Write;
  /// The device's id in the recording run's input context.
  uint32_t device = 0;
  DeviceKind deviceKind = DeviceKind::Keyboard;  ///< AddDevice
  std::string control;                           ///< Write: "leftStick/x"
  float value = 0.0f;                            ///< Write
  Vec2 a, b;  ///< MouseMove: position, motion; MouseScroll, Touch: amount / position in a
  Vec3 g;     ///< Accelerate
  int64_t finger = 0;
  TouchPhase phase = TouchPhase::Began;
};

struct SessionFrame {
  /// Unscaled length of the frame, seconds.
  float dt = 0.0f;
  std::vector<SessionInput> inputs;
};

struct SessionFile {
  SessionHeader header;
  /// Devices connected when recording began, as AddDevice events.
  std::vector<SessionInput> devices;
  std::vector<SessionFrame> frames;
};

std::string EncodeSession(const SessionFile& session);
/// False with one line in `error` (what is wrong, not where in memory) when the bytes are not
/// a session of this format version or are damaged.
bool DecodeSession(std::string_view bytes, SessionFile& out, std::string* error);

bool SaveSession(const std::string& path, const SessionFile& session, std::string* error);
bool LoadSession(const std::string& path, SessionFile& out, std::string* error);

/// A level name a session may carry: letters, digits, '_' and '-', at most 64 of them.
bool IsSessionLevelName(std::string_view name);
/// A car folder name a session may carry: 1 to 255 bytes, no separators or control
/// characters, not "." or "..". It is only ever matched against the cars the game loaded.
bool IsSessionCarName(std::string_view name);

}  // namespace wf
