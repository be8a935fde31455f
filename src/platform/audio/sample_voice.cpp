// Sample playback for players who bring their own sounds: a WAV file mixed down to mono,
// resampled to the mixer's rate by linear interpolation, looping or played once.
#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/audio/voices.h"
#include "platform/audio/wav.h"
#include "platform/store/content_path.h"

namespace wf {

namespace {

// The decoded file, held through shared_ptr-to-const by the spec and by each voice it creates, so
// starting an instance copies no samples.
struct SampleData {
  std::vector<float> mono;
  float rate = 48000.0f;
};

class SampleVoice final : public Voice {
 public:
  // step_ is the number of source samples passed per output sample: a 44100 Hz file on a 48000 Hz
  // mixer advances 0.91875. It reads data_, not the moved-from parameter, which works because
  // data_ is declared first and so is initialised first.
  SampleVoice(std::shared_ptr<const SampleData> data, bool loop, float gain, const VoiceStart& start)
      : data_(std::move(data)), loop_(loop), gain_(gain), step_(data_->rate / start.sampleRate) {}

  void Render(float* out, int frames, const float* in) override {
    const auto& s = data_->mono;
    const double n = static_cast<double>(s.size());
    // Pitch is read once per block. The 0.01 floor keeps the position moving forwards, so a zero
    // or negative pitch can neither freeze nor reverse playback.
    const double step = step_ * std::fmax(0.01f, in[0]);
    for (int i = 0; i < frames; ++i) {
      // With fewer than two samples there is nothing to interpolate, so even a looping voice goes
      // silent and finishes.
      if (done_ || n < 2) {
        out[i] = 0.0f;
        done_ = true;
        continue;
      }
      const size_t a = static_cast<size_t>(pos_);
      const float frac = static_cast<float>(pos_ - a);
      // Past the last sample the neighbour is the first one when looping, which bridges the seam,
      // or the last one again when not. At pos_ 9.25 in a looped file of 10, a is 9, b is 0 and
      // frac is 0.25.
      const size_t b = a + 1 < s.size() ? a + 1 : (loop_ ? 0 : a);
      out[i] = (s[a] + (s[b] - s[a]) * frac) * gain_;
      pos_ += step;
      if (pos_ >= n) {
        // fmod keeps the fraction and copes with a step longer than the whole file, where
        // subtracting n once could leave pos_ out of range.
        if (loop_)
          pos_ = std::fmod(pos_, n);
        else
          done_ = true;
      }
    }
  }
  bool Finished() const override { return done_; }

 private:
  std::shared_ptr<const SampleData> data_;
  bool loop_;
  float gain_;
  double step_, pos_ = 0.0;
  bool done_ = false;
};

class SampleSpec final : public VoiceSpec {
 public:
  SampleSpec(std::shared_ptr<const SampleData> data, bool loop, float gain)
      : data_(std::move(data)), loop_(loop), gain_(gain) {
    kind_ = "sample";
    inputs_ = {"Pitch"};
    defaults_ = {1.0f};
    oneShot_ = !loop;
  }
  std::unique_ptr<Voice> Create(const VoiceStart& start) const override {
    return std::make_unique<SampleVoice>(data_, loop_, gain_, start);
  }

 private:
  std::shared_ptr<const SampleData> data_;
  bool loop_;
  float gain_;
};

}  // namespace

std::shared_ptr<const VoiceSpec> voices::MakeSample(const nlohmann::json& j, const std::string& baseDir,
                                                    std::string& error) {
  auto fileIt = j.find("file");
  if (fileIt == j.end() || !fileIt->is_string() || fileIt->get<std::string>().empty()) {
    error = "sample voice without a \"file\"";
    return nullptr;
  }
  const std::string name = fileIt->get<std::string>();
  const std::string path = baseDir.empty() ? name : baseDir + "/" + name;
  if (!IsInsideRelativePath(name) || !ResolvesInside(baseDir, path)) {
    error = "sample file \"" + name + "\" must be a path inside the content folder";
    return nullptr;
  }
  float gain = 1.0f;
  if (!ReadSetting(j, "gain", gain, error)) return nullptr;
  bool loop = false;
  if (auto it = j.find("loop"); it != j.end()) {
    if (!it->is_boolean()) {
      error = "sample \"loop\" must be true or false";
      return nullptr;
    }
    loop = it->get<bool>();
  }
  WavData wav;
  std::string why;
  if (!ReadWavFile(path, wav, &why)) {
    error = "sample file \"" + path + "\": " + why;
    return nullptr;
  }
  auto data = std::make_shared<SampleData>();
  data->rate = static_cast<float>(wav.sampleRate);
  const size_t frames = wav.Frames();
  data->mono.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < wav.channels; ++c) sum += wav.samples[f * wav.channels + c];
    // Averaging instead of summing keeps the mix within the range of its channels: 0.5 and 0.25
    // give 0.375.
    data->mono[f] = sum / wav.channels;
  }
  return std::make_shared<SampleSpec>(std::move(data), loop, gain);
}

}  // namespace wf
