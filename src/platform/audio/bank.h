// Banks: JSON files under content/audio/ that describe events. A bank file is
//
//   { "bank": "Vehicle",
//     "events": [
//       { "path": "event:/Vehicle/Engine",
//         "id": "{3f2a...}",             optional; made from the path when absent
//         "volume": 0.8,                 0..4, default 1
//         "spatial": true,               false for sounds heard "in the head"
//         "minDistance": 3, "maxDistance": 120,   metres, inverse-distance roll-off between
//         "fadeOut": 0.15,               seconds a stop with fade-out takes
//         "parameters": [ { "name": "RPM", "min": 0, "max": 10000, "default": 800,
//                           "glide": 0.05 } ],    glide: seconds a change takes to settle
//         "voice": { "kind": "engine", "cylinders": 4, ... } } ] }
//
// A malformed event is reported with the file and its path and skipped; the rest load.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_types.h"

namespace wf {

class VoiceSpec;

struct ParameterDescription {
  std::string name;
  ParameterId id;
  float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
  /// Seconds a change of value takes to settle (one-pole time constant); 0 is instant.
  float glide = 0.03f;
};

struct EventDesc {
  std::string path;
  EventId id;
  std::string bank;
  std::vector<ParameterDescription> parameters;
  std::shared_ptr<const VoiceSpec> voice;
  /// For each input of the voice: the index of the event parameter feeding it, or -1.
  std::vector<int> voiceInputs;
  float volume = 1.0f;
  bool spatial = true;
  /// Metres: full level inside minDistance, inverse-distance roll-off to silence at maxDistance.
  float minDistance = 2.0f, maxDistance = 80.0f;
  /// Seconds a stop with fade-out takes.
  float fadeOut = 0.1f;
  bool oneShot = false;

  int FindParameter(ParameterId id) const;
  int FindParameter(std::string_view name) const;
};

/// Parses one bank's text. Good events are appended to `out`; each problem is one line in
/// `errors` ("event:/X: unknown voice kind ..."). False only when the file as a whole is bad.
bool ParseBank(std::string_view text, const std::string& baseDir,
               std::vector<std::shared_ptr<const EventDesc>>& out, std::vector<std::string>& errors);

}  // namespace wf
