// Small value types of the audio event system: event ids (128-bit), parameter ids, result
// codes and playback states. No library types here; game code includes this freely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wf {

class TypeRegistry;

/// Outcome of an audio call. Callers test for EventNotFound to report unknown paths.
enum class AudioResult {
  Ok = 0,
  EventNotFound,      ///< no loaded bank holds the path or id
  ParameterNotFound,  ///< the event has no parameter of that name or id
  InvalidHandle,      ///< the description or instance is empty, released or freed
  InvalidParam,       ///< a malformed argument (empty path, NaN value, ...)
  FileNotFound,
  FileBad,       ///< a bank or sample file that could not be parsed
  OutputFailed,  ///< an output device or file could not be opened
};

/// Short English name of a result ("event not found").
const char* ToString(AudioResult r);

/// 128-bit event id, written "{01234567-89ab-cdef-0123-456789abcdef}". All-zero means none.
struct EventId {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  bool IsNull() const;
  std::string ToString() const;
  /// Parses with or without braces; false (and `out` untouched) when malformed.
  static bool Parse(std::string_view text, EventId& out);
  /// A stable id made from a path, for events whose bank gives none (never all-zero).
  static EventId FromPath(std::string_view path);
  bool operator==(const EventId& o) const;
  bool operator!=(const EventId& o) const { return !(*this == o); }
};

/// Id of a named event parameter. Made from the name alone, so one id found on one event
/// ("Speed" on a tyre event) also drives the parameter of that name on any other event.
struct ParameterId {
  uint32_t data1 = 0, data2 = 0;
  bool IsNull() const { return data1 == 0 && data2 == 0; }
  static ParameterId FromName(std::string_view name);
  bool operator==(const ParameterId& o) const { return data1 == o.data1 && data2 == o.data2; }
  bool operator!=(const ParameterId& o) const { return !(*this == o); }
};

enum class StopMode {
  AllowFadeout = 0,  ///< fade out over the event's authored fade time
  Immediate = 1,     ///< stop within a few milliseconds (still ramped, never a click)
};

/// Stopped also covers an instance created but not started yet.
enum class PlaybackState { Stopped = 0, Playing, Stopping };

/// Registers the audio components (AudioEmitter, AudioListener) with their authored fields.
void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace wf
