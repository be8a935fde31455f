// Engine: a train of combustion pulses, one per firing, at rpm/60 * cylinders/2 (4-stroke).
// Each pulse jumps up and decays; the decay is set relative to the firing period, so the
// harmonic series keeps its shape across engine speed while a fixed body resonance (the
// exhaust) and a load-dependent low-pass give the timbre. Load sharpens the pulses (more
// harmonics), adds combustion noise and level; negative load (overrun) darkens and quietens.
// Small per-cylinder differences and jitter keep it from sounding like an oscillator.
#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/audio/dsp.h"
#include "platform/audio/voices.h"

namespace wf {

namespace {

struct EngineSettings {
  float cylinders = 4;
  float maxRpm = 8000;  // where brightness and level top out
  float bodyHz = 140;   // exhaust body resonance
  float bodyMix = 0.6f;
  float brightness = 1.0f;  // scales how much load opens the filter
  float roughness = 0.08f;  // per-cylinder pulse height differences
  float gain = 1.0f;
};

class EngineVoice final : public Voice {
 public:
  EngineVoice(const EngineSettings& s, const VoiceStart& start)
      : s_(s), sr_(start.sampleRate), noise_(start.seed) {
    cylinders_ = static_cast<int>(s.cylinders);
    if (cylinders_ < 1) cylinders_ = 1;
    if (cylinders_ > kMaxCylinders) cylinders_ = kMaxCylinders;
    for (int i = 0; i < cylinders_; ++i) imbalance_[i] = s.roughness * noise_.Next();
    dc_.Set(8.0f, sr_);
    amp_.SetTime(0.01f, sr_);
  }

  void Render(float* out, int frames, const float* in) override {
    const float rpm = in[0] > 0.0f ? in[0] : 0.0f;
    const float load = in[1] < -1.0f ? -1.0f : (in[1] > 1.0f ? 1.0f : in[1]);
    const float pos = load > 0.0f ? load : 0.0f, neg = load < 0.0f ? -load : 0.0f;
    const float f0 = rpm / 60.0f * cylinders_ * 0.5f;
    const float rev = dsp::Clamp01(rpm / s_.maxRpm);

    const float on = dsp::SmoothStep(60.0f, 350.0f, rpm);
    const float ampTarget = s_.gain * on * (0.55f + 0.45f * pos - 0.25f * neg) * (0.75f + 0.35f * rev);
    const float sharp = 3.5f + 9.0f * pos * s_.brightness + 2.0f * rev;
    const float decay = std::exp(-sharp * f0 / sr_);
    const float cutoff =
        (260.0f + 3.0f * f0 + 2400.0f * pos * s_.brightness + 900.0f * rev) * (1.0f - 0.35f * neg);
    lp_.Set(cutoff, 0.8f, sr_);
    body_.Set(s_.bodyHz * (1.0f + 0.4f * rev), 2.5f, sr_);
    const float noiseAmt = 0.25f + 0.55f * pos;
    const float inc = f0 / sr_;

    for (int i = 0; i < frames; ++i) {
      phase_ += inc;
      if (phase_ >= 1.0f) {
        phase_ -= 1.0f;
        cylinder_ = (cylinder_ + 1) % cylinders_;
        env_ += 1.0f + imbalance_[cylinder_] + 0.04f * noise_.Next();
      }
      env_ *= decay;
      const float x = dc_.Process(env_ * (1.0f + noiseAmt * noise_.Next()));
      const float y = lp_.Low(x) + s_.bodyMix * body_.Band(x);
      out[i] = amp_.Next(ampTarget) * y * 0.9f;
    }
  }

 private:
  static constexpr int kMaxCylinders = 16;
  EngineSettings s_;
  float sr_;
  dsp::Noise noise_;
  dsp::Svf lp_, body_;
  dsp::DcBlock dc_;
  dsp::Smoother amp_;
  float imbalance_[kMaxCylinders] = {};
  int cylinders_ = 4, cylinder_ = 0;
  float phase_ = 0.0f, env_ = 0.0f;
};

class EngineSpec final : public VoiceSpec {
 public:
  explicit EngineSpec(const EngineSettings& s) : s_(s) {
    kind_ = "engine";
    inputs_ = {"RPM", "Load"};
    defaults_ = {800.0f, 0.0f};
  }
  std::unique_ptr<Voice> Create(const VoiceStart& start) const override {
    return std::make_unique<EngineVoice>(s_, start);
  }

 private:
  EngineSettings s_;
};

}  // namespace

std::shared_ptr<const VoiceSpec> voices::MakeEngine(const nlohmann::json& j, std::string& error) {
  EngineSettings s;
  if (!ReadSetting(j, "cylinders", s.cylinders, error) || !ReadSetting(j, "maxRpm", s.maxRpm, error) ||
      !ReadSetting(j, "bodyHz", s.bodyHz, error) || !ReadSetting(j, "bodyMix", s.bodyMix, error) ||
      !ReadSetting(j, "brightness", s.brightness, error) ||
      !ReadSetting(j, "roughness", s.roughness, error) || !ReadSetting(j, "gain", s.gain, error))
    return nullptr;
  if (s.cylinders < 1 || s.cylinders > 16) {
    error = "engine \"cylinders\" must be 1..16";
    return nullptr;
  }
  if (s.maxRpm < 100) s.maxRpm = 100;
  return std::make_shared<EngineSpec>(s);
}

}  // namespace wf
