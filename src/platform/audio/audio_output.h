// Where rendered audio goes. The AudioSystem asks its output once per frame how many frames
// to render and hands them over, on the main thread (no audio-thread callback, no locks).
//
//   SdlAudioOutput    a sound device, kept a few tens of milliseconds ahead of playback
//   SilentOutput      no device: time still passes, one-shots still end and free themselves
//   WavFileOutput     headless runs: what would have been heard, into a WAV file
//   MemoryOutput      tests: into a vector
//
// The clocked outputs render in step with the frame clock (frames = elapsed seconds * rate,
// carrying the fraction), so a run with a fixed frame delta renders the same samples twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/wav.h"

namespace wf {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  /// Frames to render for a frame that advanced `seconds` of real time.
  virtual int FramesFor(double seconds) = 0;
  /// Interleaved stereo.
  virtual void Write(const float* stereo, int frames) = 0;
  /// "sdl", "silent", "wav", "memory": for messages.
  virtual const char* Name() const = 0;
};

class ClockedOutput : public AudioOutput {
 public:
  explicit ClockedOutput(int sampleRate) : rate_(sampleRate) {}
  int FramesFor(double seconds) override;

 private:
  int rate_;
  double elapsed_ = 0.0;
  int64_t frames_ = 0;
};

class SilentOutput final : public ClockedOutput {
 public:
  using ClockedOutput::ClockedOutput;
  void Write(const float*, int) override {}
  const char* Name() const override { return "silent"; }
};

class MemoryOutput final : public ClockedOutput {
 public:
  using ClockedOutput::ClockedOutput;
  void Write(const float* stereo, int frames) override {
    samples.insert(samples.end(), stereo, stereo + 2 * frames);
  }
  const char* Name() const override { return "memory"; }
  /// Interleaved stereo of everything written.
  std::vector<float> samples;
};

class WavFileOutput final : public ClockedOutput {
 public:
  explicit WavFileOutput(int sampleRate) : ClockedOutput(sampleRate), rate_(sampleRate) {}
  bool Open(const std::string& path) { return writer_.Open(path, rate_, 2); }
  void Write(const float* stereo, int frames) override { writer_.Write(stereo, frames); }
  const char* Name() const override { return "wav"; }
  size_t FramesWritten() const { return writer_.FramesWritten(); }

 private:
  int rate_;
  WavWriter writer_;
};

/// Opens the default sound device (stereo float at sampleRate, or what the device offers).
/// nullptr with `error` set when there is none; the caller then runs silent.
std::unique_ptr<AudioOutput> OpenSdlAudioOutput(int sampleRate, std::string& error);

}  // namespace wf
