// One-shot hits: impacts, breaking glass, backfire pops. Each starts from silence (modes
// start at zero phase, noise envelopes from an impulse through filters) and ends by itself.
//
// Impact strength e (0..1) mixes the event's authored weight with the instance volume, so one
// event spans a light knock (short, high thump, little else) to a heavy crunch (deep thump,
// long ringing panels and a shower of crackles).
#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/audio/dsp.h"
#include "platform/audio/voices.h"

namespace wf {

namespace {

/// A few ringing modes struck in turn; striking more than it holds reuses the oldest.
template <int N>
struct PingPool {
  dsp::Ping pings[N];
  int next = 0;
  // Slots are taken in rotation, so with N = 8 the ninth strike lands on slot 0. Ping::Strike adds
  // to what is still ringing there, and that remainder carries on at the new pitch and decay.
  void Strike(float amp, float hz, float decay, float sr) {
    pings[next].Strike(amp, hz, decay, sr);
    next = (next + 1) % N;
  }
  float Next() {
    float y = 0.0f;
    for (auto& p : pings) y += p.Next();
    return y;
  }
};

struct ImpactSettings {
  float weight = 0.5f;  // 0 light .. 1 heavy
  float gain = 1.0f;
};

// Sums four layers: a sine thump falling in pitch, a band-passed noise burst for the body, a
// crunch of high-passed noise with random crackles, and four struck modes. The constructor derives
// all their settings from e_, and Render only runs them forward.
class ImpactVoice final : public Voice {
 public:
  ImpactVoice(const ImpactSettings& s, const VoiceStart& start) : sr_(start.sampleRate), noise_(start.seed) {
    gain_ = s.gain;
    // Ranges from 0.15 to 1, so even the weakest hit is audible in every layer. Weight 0.5 at full
    // strength gives 0.15 + 0.225 + 0.4 = 0.775.
    e_ = dsp::Clamp01(0.15f + 0.45f * dsp::Clamp01(s.weight) + 0.4f * dsp::Clamp01(start.strength));
    const float e = e_;
    thumpHz_ = 150.0f - 80.0f * e;
    thumpEndHz_ = 45.0f - 10.0f * e;
    // Render uses sweep_ as the blend between the two thump pitches, so it must start at 1. At e =
    // 1 the thump glides from 70 Hz towards 35 Hz.
    sweep_.value = 1.0f;
    sweep_.SetTime(0.03f, sr_);
    thump_.value = 0.9f;
    thump_.SetTime(0.05f + 0.15f * e, sr_);
    body_.value = 1.0f;
    body_.SetTime(0.02f + 0.08f * e, sr_);
    bodyBp_.Set(900.0f - 400.0f * e, 1.2f, sr_);
    crunchHp_.Set(2200.0f, 0.8f, sr_);
    crunchLen_ = 0.05f + 0.5f * e;
    // Crackles per second at the start of the hit. Squaring keeps light hits nearly free of them:
    // 700 at e = 1, but 175 at e = 0.5.
    crackleRate_ = 700.0f * e * e;
    static const float kModes[4] = {330.0f, 870.0f, 1730.0f, 2650.0f};
    static const float kDecay[4] = {0.25f, 0.18f, 0.12f, 0.08f};
    float longest = 0.3f;
    for (int m = 0; m < 4; ++m) {
      const float d = kDecay[m] * (0.4f + 1.0f * e);
      // The seeded spread of 3% either way detunes the modes, so hits with different seeds do not
      // ring identically.
      modes_[m].Strike(0.15f * (0.3f + e), kModes[m] * (1.2f - 0.4f * e) * noise_.Range(0.97f, 1.03f), d,
                       sr_);
      // After seven time constants a mode is down to about 0.001 of its level, so little is left
      // to cut off. At e = 1 the slowest mode decays in 0.35 s, which makes the hit last 2.45 s.
      longest = std::fmax(longest, d * 7.0f);
    }
    length_ = static_cast<int>(std::fmax(longest, crunchLen_ + 0.2f) * sr_);
  }

  void Render(float* out, int frames, const float* /*in*/) override {
    for (int i = 0; i < frames; ++i, ++t_) {
      // Past the end the rest of the block is still written, as zeros, so out is filled in full.
      if (t_ >= length_) {
        out[i] = 0.0f;
        continue;
      }
      const float secs = t_ / sr_;
      const float hz = thumpEndHz_ + (thumpHz_ - thumpEndHz_) * sweep_.Next();
      phase_ += hz / sr_;
      if (phase_ >= 1.0f) phase_ -= 1.0f;
      float y = std::sin(kTwoPi * phase_) * thump_.Next();
      y += bodyBp_.Band(noise_.Next()) * body_.Next() * 1.2f;
      if (secs < crunchLen_) {
        const float left = 1.0f - secs / crunchLen_;
        // A rate per second divided by the sample rate is the chance for one sample: 700 at 48 kHz
        // is about 0.015. The factor left thins the crackles out to none at crunchLen_.
        if (noise_.Uniform() < crackleRate_ * left / sr_)
          crackles_.Strike(0.25f * e_ * noise_.Range(0.3f, 1.0f), noise_.Range(1500.0f, 6000.0f),
                           noise_.Range(0.004f, 0.02f), sr_);
        y += crunchHp_.High(noise_.Next()) * 0.25f * e_ * left * left;
      }
      y += crackles_.Next();
      for (auto& m : modes_) y += m.Next();
      // A short fade over the last 50 ms so the tail ends at zero.
      const float tail = dsp::Clamp01((length_ - t_) / (0.05f * sr_));
      out[i] = y * tail * gain_ * 0.7f;
    }
  }
  bool Finished() const override { return t_ >= length_; }
  // Advances the clock without making sound, so a hit that is not rendered still reaches Finished
  // on time.
  void Skip(int frames, const float* /*in*/) override { t_ += frames; }

 private:
  float sr_;
  dsp::Noise noise_;
  float gain_ = 1, e_ = 0.5f;
  float thumpHz_ = 100, thumpEndHz_ = 40, phase_ = 0;
  dsp::Decay sweep_, thump_, body_;
  dsp::Svf bodyBp_, crunchHp_;
  float crunchLen_ = 0.1f, crackleRate_ = 0;
  dsp::Ping modes_[4];
  PingPool<8> crackles_;
  int t_ = 0, length_ = 0;
};

struct GlassSettings {
  float size = 1.0f;  // 1 a window, ~0.4 a lamp: smaller shards ring higher and shorter
  float shards = 30.0f;
  float duration = 0.8f;
  float gain = 1.0f;
};

// Three layers: a very short high-passed crack, a low-passed thud that scales with size, and
// shards struck at random into a pool of twelve pings.
class GlassVoice final : public Voice {
 public:
  GlassVoice(const GlassSettings& s, const VoiceStart& start)
      : s_(s), sr_(start.sampleRate), noise_(start.seed) {
    // These floors keep later steps valid: size goes through a square root and sets the thud's
    // decay time, and duration ends up as a divisor through tau_.
    s_.size = std::fmax(0.1f, s_.size);
    s_.duration = std::fmax(0.1f, s_.duration);
    crack_.value = 1.0f;
    crack_.SetTime(0.012f, sr_);
    thud_.value = 0.6f * s_.size;
    thud_.SetTime(0.02f * s_.size, sr_);
    crackHp_.Set(3000.0f, 0.7f, sr_);
    thudLp_.Set(700.0f, 0.8f, sr_);
    // With tau at a third of the duration, about 95% of the arrival curve (1 - e^-3) falls inside
    // it, so 30 shards set in the bank yield roughly 28 on average.
    tau_ = s_.duration / 3.0f;
    // The extra quarter second lets the last shards ring out before the closing fade.
    length_ = static_cast<int>((s_.duration + 0.25f) * sr_);
  }

  void Render(float* out, int frames, const float* /*in*/) override {
    // Size 1 leaves the pitch range as it is; size 0.4 raises it by 1 / 0.76, about 1.3 times.
    const float hzScale = 1.0f / (0.6f + 0.4f * s_.size);
    for (int i = 0; i < frames; ++i, ++t_) {
      if (t_ >= length_) {
        out[i] = 0.0f;
        continue;
      }
      const float secs = t_ / sr_;
      // Shards land densely at first, then sparser (exponential arrival density).
      if (secs < s_.duration && noise_.Uniform() < s_.shards * std::exp(-secs / tau_) / (tau_ * sr_)) {
        // Later shards are weaker, down to half amplitude at the end of the duration.
        shards_.Strike(noise_.Range(0.08f, 0.35f) * (1.0f - 0.5f * secs / s_.duration),
                       noise_.Range(2500.0f, 9000.0f) * hzScale,
                       noise_.Range(0.02f, 0.09f) * std::sqrt(s_.size), sr_);
      }
      float y = crackHp_.High(noise_.Next()) * crack_.Next();
      y += thudLp_.Low(noise_.Next()) * thud_.Next();
      y += shards_.Next();
      const float tail = dsp::Clamp01((length_ - t_) / (0.05f * sr_));
      out[i] = y * tail * s_.gain * 0.6f;
    }
  }
  bool Finished() const override { return t_ >= length_; }
  void Skip(int frames, const float* /*in*/) override { t_ += frames; }

 private:
  GlassSettings s_;
  float sr_;
  dsp::Noise noise_;
  dsp::Decay crack_, thud_;
  dsp::Svf crackHp_, thudLp_;
  PingPool<12> shards_;
  float tau_ = 0.25f;
  int t_ = 0, length_ = 0;
};

struct BackfireSettings {
  float gain = 1.0f;
  float doubleChance = 0.5f;  // probability of a second, weaker pop
};

// A pop is low-passed noise plus a sine boom that falls from 115 Hz towards 55 Hz. The constructor
// fires the first pop, and Render fires the optional second one when the clock reaches second_.
class BackfireVoice final : public Voice {
 public:
  BackfireVoice(const BackfireSettings& s, const VoiceStart& start)
      : gain_(s.gain), sr_(start.sampleRate), noise_(start.seed) {
    lp_.Set(1800.0f, 0.8f, sr_);
    burst_.SetTime(0.02f, sr_);
    boom_.SetTime(0.05f, sr_);
    sweep_.SetTime(0.02f, sr_);
    // Uniform stays below 1, so a chance of 0 gives no second pop and 1 always gives one. The
    // delay is 2400 to 5760 frames at 48 kHz; -1 matches no frame, since t_ counts up from 0.
    second_ = noise_.Uniform() < s.doubleChance ? static_cast<int>(noise_.Range(0.05f, 0.12f) * sr_) : -1;
    Pop(1.0f);
    length_ = static_cast<int>(0.45f * sr_);
  }

  void Render(float* out, int frames, const float* /*in*/) override {
    for (int i = 0; i < frames; ++i, ++t_) {
      if (t_ >= length_) {
        out[i] = 0.0f;
        continue;
      }
      if (t_ == second_) Pop(0.6f);
      const float hz = 55.0f + 60.0f * sweep_.Next();
      phase_ += hz / sr_;
      if (phase_ >= 1.0f) phase_ -= 1.0f;
      float y = lp_.Low(noise_.Next()) * burst_.Next() * 1.6f;
      y += std::sin(kTwoPi * phase_) * boom_.Next();
      const float tail = dsp::Clamp01((length_ - t_) / (0.05f * sr_));
      out[i] = y * tail * gain_ * 0.7f;
    }
  }
  bool Finished() const override { return t_ >= length_; }
  void Skip(int frames, const float* /*in*/) override { t_ += frames; }

 private:
  // Burst and boom are added to, so a second pop builds on what remains of the first. The sweep is
  // set instead, so the pitch drop restarts from the top and does not overshoot it.
  void Pop(float amp) {
    burst_.value += amp;
    boom_.value += 0.8f * amp;
    sweep_.value = 1.0f;
  }
  float gain_, sr_;
  dsp::Noise noise_;
  dsp::Svf lp_;
  dsp::Decay burst_, boom_, sweep_;
  float phase_ = 0;
  int t_ = 0, length_ = 0, second_ = -1;
};

template <class V, class S>
class OneShotSpec final : public VoiceSpec {
 public:
  // Sets the one-shot flag that ParseEvent copies into the event through OneShot().
  OneShotSpec(const char* kind, const S& s) : s_(s) {
    kind_ = kind;
    oneShot_ = true;
  }
  // The spec is shared and const, so each call builds a separate voice from the same settings. V
  // needs a constructor taking the settings and a VoiceStart.
  std::unique_ptr<Voice> Create(const VoiceStart& start) const override {
    return std::make_unique<V>(s_, start);
  }

 private:
  S s_;
};

}  // namespace

// On failure the null result makes ParseEvent reject the event and put its path before the error.
// Weight is not range-checked here, because ImpactVoice clamps it to 0..1.
std::shared_ptr<const VoiceSpec> voices::MakeImpact(const nlohmann::json& j, std::string& error) {
  ImpactSettings s;
  if (!ReadSetting(j, "weight", s.weight, error) || !ReadSetting(j, "gain", s.gain, error)) return nullptr;
  return std::make_shared<OneShotSpec<ImpactVoice, ImpactSettings>>("impact", s);
}

std::shared_ptr<const VoiceSpec> voices::MakeGlass(const nlohmann::json& j, std::string& error) {
  GlassSettings s;
  if (!ReadSetting(j, "size", s.size, error) || !ReadSetting(j, "shards", s.shards, error) ||
      !ReadSetting(j, "duration", s.duration, error) || !ReadSetting(j, "gain", s.gain, error))
    return nullptr;
  return std::make_shared<OneShotSpec<GlassVoice, GlassSettings>>("glass", s);
}

std::shared_ptr<const VoiceSpec> voices::MakeBackfire(const nlohmann::json& j, std::string& error) {
  BackfireSettings s;
  if (!ReadSetting(j, "gain", s.gain, error) || !ReadSetting(j, "doubleChance", s.doubleChance, error))
    return nullptr;
  return std::make_shared<OneShotSpec<BackfireVoice, BackfireSettings>>("backfire", s);
}

}  // namespace wf
