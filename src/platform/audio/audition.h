// Auditioning an event for whoever tunes a bank: render one event with parameters held or
// swept into a WAV file, without starting the game.
//
//   wreckfield --audition event:/Vehicle/Engine --param RPM=900:7000 --param Load=1
//              --seconds 4 --audio-out engine.wav
#pragma once

#include <string>
#include <vector>

namespace wf {

struct AuditionParam {
  std::string name;
  /// Value at the start and at the end, swept linearly; to == from when held.
  float from = 0.0f, to = 0.0f;
};

struct AuditionRequest {
  /// Folder holding audio/ with the banks.
  std::string contentDir = "content";
  std::string eventPath;
  std::string outPath;
  /// Named event parameters. "Volume", when the event has no parameter of that name, sets the
  /// instance volume at the start, which is how a one-shot learns how hard the hit was.
  std::vector<AuditionParam> params;
  float seconds = 3.0f;
  int sampleRate = 48000;
};

/// Renders the request into outPath (16-bit stereo WAV). Returns 0 on success; otherwise logs
/// one error line ("[Audition] Event not found: event:/X", an unknown parameter with the names
/// the event has, a bad duration, an unwritable file) and returns non-zero.
int RunAudition(const AuditionRequest& request);

/// The same, into memory (interleaved stereo) instead of a file; outPath is ignored.
int RenderAudition(const AuditionRequest& request, std::vector<float>& stereo);

}  // namespace wf
