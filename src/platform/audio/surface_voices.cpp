// Tyres and scrapes: sounds of something rolling or grinding along a surface.
//
// Tyres: low-passed rolling noise whose brightness and level follow speed, a rumble band,
// optional grains (gravel, dirt clods, grass blades) struck at a rate per metre travelled,
// broadband slide noise as the tyre slips, and on grippy surfaces a squeal: a wavering tone
// that fades in above a slip of about 0.3 and rises in pitch with slip.
//
// Scrape: noise and crackle exciting a few narrow, inharmonic resonances (metal), level from
// speed, fading to silence as "Time" (seconds since the last scraping contact) reaches the
// fade time.
#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/audio/dsp.h"
#include "platform/audio/voices.h"

namespace wf {

namespace {

// Grains and squeal have zero level by default, so a surface has them only when its settings ask
// for them.
struct TyreSettings {
  float rollGain = 0.35f, rollHz = 800.0f, rumble = 0.5f;
  float grainRate = 0.0f, grainGain = 0.0f, grainHz = 2500.0f;
  float slideGain = 0.3f, slideHz = 1500.0f;
  float squeal = 0.0f, squealHz = 950.0f;
  float gain = 1.0f;
};

class TyreVoice final : public Voice {
 public:
  TyreVoice(const TyreSettings& s, const VoiceStart& start)
      : s_(s), sr_(start.sampleRate), noise_(start.seed) {
    for (dsp::Smoother* m : {&roll_, &slide_, &squeal_}) m->SetTime(0.015f, sr_);
    // These two filters depend on settings alone and are set once. The roll and rumble filters
    // follow speed, so Render sets them for each block.
    slideBp_.Set(s.slideHz, 0.9f, sr_);
    grainBp_.Set(s.grainHz, 4.0f, sr_);
  }

  void Render(float* out, int frames, const float* in) override {
    // Negative slip counts as none, while speed loses its sign so that reversing sounds like
    // driving forwards.
    const float slip = in[0] > 0.0f ? in[0] : 0.0f;
    const float speed = std::fabs(in[1]);
    // The exponent lifts low speeds: at 5 the ratio 0.2 becomes about 0.28. Full level is reached
    // at 25.
    const float moving = std::pow(dsp::Clamp01(speed / 25.0f), 0.8f);
    const float rollT = s_.rollGain * moving;
    // The cutoff climbs from 35% of rollHz at standstill to all of it at speed 20, so from 280 to
    // 800 Hz with the default.
    lp_.Set(s_.rollHz * (0.35f + 0.65f * dsp::Clamp01(speed / 20.0f)), 0.7f, sr_);
    rumbleLp_.Set(55.0f + 2.0f * speed, 0.9f, sr_);
    // A spinning wheel at a standstill still slides.
    const float slideT =
        s_.slideGain * dsp::SmoothStep(0.15f, 1.0f, slip) * dsp::Clamp01(speed / 4.0f + 0.25f);
    const float squealT = s_.squeal * dsp::SmoothStep(0.3f, 1.0f, slip) * dsp::Clamp01(speed / 3.0f + 0.3f);
    // Pitch starts to rise at slip 0.3 and stops at 1.8, where it is 30% up: 950 Hz becomes 1235.
    const float squealHz = s_.squealHz * (1.0f + 0.2f * std::fmin(std::fmax(slip - 0.3f, 0.0f), 1.5f));
    // The chance of a strike on one sample. A rate of 10 at speed 12 means 120 strikes a second,
    // or 0.0025 per sample at 48 kHz.
    const float grainP = s_.grainRate * speed / sr_;

    for (int i = 0; i < frames; ++i) {
      const float n = noise_.Next();
      // One smoothed level drives both the rolling noise and the rumble, so the two rise and fall
      // together.
      const float r = roll_.Next(rollT);
      float y = lp_.Low(n) * r + rumbleLp_.Low(noise_.Next()) * s_.rumble * r * 2.5f;
      y += slideBp_.Band(noise_.Next()) * slide_.Next(slideT);
      const float sq = squeal_.Next(squealT);
      // The smoother above advances on every sample, but the tone's sines are skipped while its
      // level is negligible. The phases keep their values meanwhile. The branch also draws from
      // noise_, so the random sequence depends on the inputs as well as on the seed.
      if (sq > 1e-5f) {
        // Slow random wander plus a few hertz of flutter, as rubber stick-slip does.
        wander_ += (noise_.Next() - wander_) * 0.0004f;
        lfo_ += 6.5f / sr_;
        if (lfo_ >= 1.0f) lfo_ -= 1.0f;
        const float f = squealHz * (1.0f + 0.015f * std::sin(kTwoPi * lfo_) + 0.06f * wander_);
        phase_ += f / sr_;
        if (phase_ >= 1.0f) phase_ -= 1.0f;
        const float t = std::sin(kTwoPi * phase_);
        // Second and third harmonics from a single sine: for t = sin(a), 2t²-1 equals -cos(2a) and
        // 4t³-3t equals -sin(3a). Changing these polynomials changes which overtones appear.
        const float tone = t + 0.3f * (2.0f * t * t - 1.0f) + 0.12f * (4.0f * t * t * t - 3.0f * t);
        y += sq * tone * (0.85f + 0.15f * wander_) * 0.22f;
      }
      if (grainP > 0.0f) {
        float strike = 0.0f;
        if (noise_.Uniform() < grainP) strike = s_.grainGain * noise_.Range(0.3f, 1.0f) * 8.0f;
        // A strike lasts one sample. The filter must also run on the zeros between strikes, since
        // that is when it rings out.
        y += grainBp_.Band(strike);
      }
      out[i] = y * s_.gain;
    }
  }

 private:
  TyreSettings s_;
  float sr_;
  dsp::Noise noise_;
  dsp::Svf lp_, rumbleLp_, slideBp_, grainBp_;
  dsp::Smoother roll_, slide_, squeal_;
  float phase_ = 0, lfo_ = 0, wander_ = 0;
};

class TyreSpec final : public VoiceSpec {
 public:
  explicit TyreSpec(const TyreSettings& s) : s_(s) {
    kind_ = "tyres";
    // Render reads slip as in[0] and speed as in[1], so this order and that of the defaults must
    // stay in step with it.
    inputs_ = {"Slip", "Speed"};
    defaults_ = {0.0f, 0.0f};
  }
  std::unique_ptr<Voice> Create(const VoiceStart& start) const override {
    return std::make_unique<TyreVoice>(s_, start);
  }

 private:
  TyreSettings s_;
};

struct ScrapeSettings {
  float fadeTime = 0.5f, gain = 1.0f, grit = 0.4f, q = 16.0f;
  std::vector<float> partials{740.0f, 1610.0f, 2830.0f, 4270.0f, 6050.0f};
};

class ScrapeVoice final : public Voice {
 public:
  ScrapeVoice(const ScrapeSettings& s, const VoiceStart& start)
      : s_(s), sr_(start.sampleRate), noise_(start.seed) {
    amp_.SetTime(0.02f, sr_);
    // One resonator per partial; Render indexes both lists together, so their lengths must stay
    // equal.
    bands_.resize(s_.partials.size());
    hp_.Set(3000.0f, 0.7f, sr_);
    roughLp_.Set(30.0f, 0.7f, sr_);
  }

  void Render(float* out, int frames, const float* in) override {
    const float speed = std::fabs(in[0]);
    const float time = in[1] > 0.0f ? in[1] : 0.0f;
    // A fade time of 0.001 or less turns fading off, which also avoids dividing by zero. With 0.5,
    // a time of 0.2 leaves a fade of 0.6.
    const float fade = s_.fadeTime > 1e-3f ? 1.0f - dsp::Clamp01(time / s_.fadeTime) : 1.0f;
    const float ampT = s_.gain * std::pow(dsp::Clamp01(speed / 12.0f), 0.7f) * fade;
    // Speed shifts all the partials by the same factor, from 0.9 to 1.1 at speed 20, so their
    // ratios hold: 740 Hz moves between 666 and 814.
    const float shift = 0.9f + 0.2f * dsp::Clamp01(speed / 20.0f);
    for (size_t b = 0; b < bands_.size(); ++b) bands_[b].Set(s_.partials[b] * shift, s_.q, sr_);
    // Crackle strikes 30 times a second plus 25 per unit of speed: 280 at speed 10, a chance of
    // about 0.0058 per sample at 48 kHz.
    const float crackleP = (30.0f + 25.0f * speed) / sr_;

    for (int i = 0; i < frames; ++i) {
      const float n = noise_.Next();
      // Noise filtered at 30 Hz makes a slowly varying roughness, which scales both the excitation
      // of the resonances and the high-passed grit below. The 0.5 floor keeps either from dropping
      // out completely.
      const float rough = 0.5f + 4.0f * std::fabs(roughLp_.Low(noise_.Next()));
      float exc = n * rough;
      if (noise_.Uniform() < crackleP) exc += noise_.Range(-6.0f, 6.0f);
      float y = 0.0f;
      // Later partials in the list count for less: the fifth, with b at 4, is divided by 2.4. The
      // order of an authored list therefore affects its balance.
      for (size_t b = 0; b < bands_.size(); ++b) y += bands_[b].Band(exc) / (1.0f + 0.35f * b);
      y = y * 0.9f + hp_.High(n) * s_.grit * 0.25f * rough;
      out[i] = amp_.Next(ampT) * y * 0.15f;
    }
  }

 private:
  ScrapeSettings s_;
  float sr_;
  dsp::Noise noise_;
  std::vector<dsp::Svf> bands_;
  dsp::Svf hp_, roughLp_;
  dsp::Smoother amp_;
};

class ScrapeSpec final : public VoiceSpec {
 public:
  explicit ScrapeSpec(ScrapeSettings s) : s_(std::move(s)) {
    kind_ = "scrape";
    inputs_ = {"Speed", "Time"};
    // An event without "Time" gets 0, meaning no fade, and one without "Speed" gets 0, which makes
    // the target level zero.
    defaults_ = {0.0f, 0.0f};
  }
  std::unique_ptr<Voice> Create(const VoiceStart& start) const override {
    return std::make_unique<ScrapeVoice>(s_, start);
  }

 private:
  ScrapeSettings s_;
};

}  // namespace

std::shared_ptr<const VoiceSpec> voices::MakeTyres(const nlohmann::json& j, std::string& error) {
  TyreSettings s;
  // The chain stops at the first failure, so error names the first bad setting in this order.
  // Absent settings keep the defaults of TyreSettings.
  const bool ok =
      ReadSetting(j, "rollGain", s.rollGain, error) && ReadSetting(j, "rollHz", s.rollHz, error) &&
      ReadSetting(j, "rumble", s.rumble, error) && ReadSetting(j, "grainRate", s.grainRate, error) &&
      ReadSetting(j, "grainGain", s.grainGain, error) && ReadSetting(j, "grainHz", s.grainHz, error) &&
      ReadSetting(j, "slideGain", s.slideGain, error) && ReadSetting(j, "slideHz", s.slideHz, error) &&
      ReadSetting(j, "squeal", s.squeal, error) && ReadSetting(j, "squealHz", s.squealHz, error) &&
      ReadSetting(j, "gain", s.gain, error);
  if (!ok) return nullptr;
  return std::make_shared<TyreSpec>(s);
}

std::shared_ptr<const VoiceSpec> voices::MakeScrape(const nlohmann::json& j, std::string& error) {
  ScrapeSettings s;
  if (!ReadSetting(j, "fadeTime", s.fadeTime, error) || !ReadSetting(j, "gain", s.gain, error) ||
      !ReadSetting(j, "grit", s.grit, error) || !ReadSetting(j, "q", s.q, error))
    return nullptr;
  if (auto it = j.find("partials"); it != j.end()) {
    if (!it->is_array() || it->empty() || it->size() > 12) {
      error = "scrape \"partials\" must be a list of 1..12 frequencies";
      return nullptr;
    }
    // An authored list replaces the default partials instead of adding to them.
    s.partials.clear();
    for (const auto& p : *it) {
      if (!p.is_number() || p.get<float>() <= 0.0f) {
        error = "scrape \"partials\" must hold positive numbers";
        return nullptr;
      }
      s.partials.push_back(p.get<float>());
    }
  }
  return std::make_shared<ScrapeSpec>(std::move(s));
}

}  // namespace wf
