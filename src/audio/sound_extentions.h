// One-shot sounds for game code: play an event by path or id at a point, optionally with a
// volume, without the caller holding an instance.
#pragma once

#include <string>

#include "platform/audio/audio_types.h"
#include "platform/math/vec.h"

namespace wf {

struct SoundExtentions {
  /// Plays the event at the position; an empty path plays nothing.
  static void PlayOneShotWithChecker(const std::string& path, const Vec3& position);
  /// The same by id; the all-zero id plays nothing.
  static void PlayOneShotWithChecker(const EventId& id, const Vec3& position);
  /// Resolves the path and plays it with a volume. An event the audio system does not know
  /// is reported with a warning ("[Audio] Event not found: <path>") the first time that path
  /// is asked for in this run, then silently ignored: impacts come in bursts and one broken
  /// path must not flood the log. Returns what the audio system answered.
  static AudioResult PlayOneShot(const std::string& path, float volume, const Vec3& position);
  /// Creates an instance, places it, gives it the volume, starts and releases it.
  static AudioResult PlayOneShot(const EventId& id, float volume, const Vec3& position);
};

}  // namespace wf
