// Building blocks of the procedural voices: noise, filters, resonators and smoothers.
// Everything runs per sample on floats; coefficients are set per block.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/math/mathf.h"

namespace wf::dsp {

/// Fast deterministic white noise (xorshift32), -1..1.
struct Noise {
  uint32_t state = 0x9e3779b9u;
  explicit Noise(uint32_t seed = 1) : state(seed ? seed : 0x9e3779b9u) {}
  uint32_t NextU32() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  /// -1..1
  float Next() { return static_cast<int32_t>(NextU32()) * (1.0f / 2147483648.0f); }
  /// 0..1
  float Uniform() { return (NextU32() >> 8) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
};

/// One-pole low-pass smoother: follows its target with time constant tau seconds.
struct Smoother {
  float value = 0.0f, coef = 1.0f;
  void SetTime(float tau, float sampleRate) {
    coef = tau > 0.0f ? 1.0f - std::exp(-1.0f / (tau * sampleRate)) : 1.0f;
  }
  float Next(float target) { return value += (target - value) * coef; }
};

/// Zero-delay-feedback state-variable filter: low, band and high outputs from one state.
struct Svf {
  float ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
  float low = 0, band = 0, high = 0;
  void Set(float cutoffHz, float q, float sampleRate) {
    const float nyq = 0.49f * sampleRate;
    cutoffHz = cutoffHz < 10.0f ? 10.0f : (cutoffHz > nyq ? nyq : cutoffHz);
    const float g = std::tan(kPi * cutoffHz / sampleRate);
    k = 1.0f / (q > 0.05f ? q : 0.05f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  void Process(float v0) {
    const float v3 = v0 - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = v0 - k * v1 - v2;
  }
  float Low(float x) {
    Process(x);
    return low;
  }
  float Band(float x) {
    Process(x);
    return band;
  }
  float High(float x) {
    Process(x);
    return high;
  }
  void Reset() { ic1 = ic2 = 0; }
};

/// One-pole high-pass that removes DC and rumble below cutoffHz.
struct DcBlock {
  float x1 = 0, y1 = 0, r = 0.999f;
  void Set(float cutoffHz, float sampleRate) { r = std::exp(-kTwoPi * cutoffHz / sampleRate); }
  float Process(float x) {
    const float y = x - x1 + r * y1;
    x1 = x;
    y1 = y;
    return y;
  }
};

/// A decaying sinusoid (one mode of a struck object): a rotating phasor that shrinks.
/// Starting with zero phase makes it start from silence, so a strike never clicks.
struct Ping {
  float re = 0, im = 0, c = 1, s = 0, r = 0;
  void Strike(float amplitude, float freqHz, float decaySeconds, float sampleRate) {
    const float w = kTwoPi * freqHz / sampleRate;
    c = std::cos(w);
    s = std::sin(w);
    r = std::exp(-1.0f / (decaySeconds * sampleRate));
    re += amplitude;  // adds to a ringing mode rather than resetting it
  }
  float Next() {
    const float nre = r * (re * c - im * s);
    const float nim = r * (re * s + im * c);
    re = nre;
    im = nim;
    return im;
  }
  bool Silent() const { return re * re + im * im < 1e-10f; }
};

/// Exponential envelope: jumps (or adds) on Trigger, decays by a constant factor per sample.
struct Decay {
  float value = 0, factor = 0;
  void SetTime(float seconds, float sampleRate) {
    factor = seconds > 0.0f ? std::exp(-1.0f / (seconds * sampleRate)) : 0.0f;
  }
  float Next() { return value *= factor; }
};

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float SmoothStep(float a, float b, float x) {
  const float t = Clamp01((x - a) / (b - a));
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace wf::dsp
