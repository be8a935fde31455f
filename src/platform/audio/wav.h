// WAV files: reading samples players bring (PCM 8/16/24/32-bit, float 32, mono or more
// channels) and writing what the mixer renders (16-bit PCM).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace wf {

struct WavData {
  int sampleRate = 0;
  int channels = 0;
  /// Interleaved samples, -1..1.
  std::vector<float> samples;
  size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

/// Parses a WAV image in memory; false with a reason in `error` for anything malformed.
bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string* error = nullptr);
bool ReadWavFile(const std::string& path, WavData& out, std::string* error = nullptr);

/// Streams 16-bit PCM to a file; the header is kept valid after every Write, so a run that
/// ends abruptly still leaves a playable file.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path, int sampleRate, int channels);
  /// Interleaved samples, clamped to -1..1.
  void Write(const float* interleaved, size_t frames);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  size_t FramesWritten() const { return frames_; }

 private:
  void WriteHeader();
  std::FILE* file_ = nullptr;
  int rate_ = 0, channels_ = 0;
  size_t frames_ = 0;
  std::vector<int16_t> scratch_;
};

bool WriteWavFile(const std::string& path, const float* interleaved, size_t frames, int channels,
                  int sampleRate);

}  // namespace wf
