// Measurements on rendered audio for the audio tests: levels, pitch, steps between samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace wf::test {

inline std::string AudioContentDir() {
#ifdef WF_CONTENT_DIR
  return WF_CONTENT_DIR;
#else
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "content").string();
#endif
}

/// One channel (0 left, 1 right) of interleaved stereo, frames [from, to).
inline std::vector<float> Channel(const std::vector<float>& stereo, int ch, size_t from = 0,
                                  size_t to = static_cast<size_t>(-1)) {
  std::vector<float> out;
  const size_t frames = stereo.size() / 2;
  to = std::min(to, frames);
  for (size_t f = from; f < to; ++f) out.push_back(stereo[2 * f + ch]);
  return out;
}

/// Mono mix of interleaved stereo, frames [from, to).
inline std::vector<float> Mono(const std::vector<float>& stereo, size_t from = 0,
                               size_t to = static_cast<size_t>(-1)) {
  std::vector<float> out;
  const size_t frames = stereo.size() / 2;
  to = std::min(to, frames);
  for (size_t f = from; f < to; ++f) out.push_back(0.5f * (stereo[2 * f] + stereo[2 * f + 1]));
  return out;
}

inline double Rms(const std::vector<float>& x) {
  double s = 0.0;
  for (float v : x) s += double(v) * v;
  return x.empty() ? 0.0 : std::sqrt(s / x.size());
}

inline float Peak(const std::vector<float>& x) {
  float p = 0.0f;
  for (float v : x) p = std::max(p, std::fabs(v));
  return p;
}

/// Largest difference between consecutive samples: a click shows as a jump.
inline float MaxStep(const std::vector<float>& x) {
  float m = 0.0f;
  for (size_t i = 1; i < x.size(); ++i) m = std::max(m, std::fabs(x[i] - x[i - 1]));
  return m;
}

/// "RMS frequency" of a signal, Hz: rms of its slope over rms of itself. A sine gives its own
/// frequency; the more energy in high harmonics, the higher it is.
inline double RmsFrequency(const std::vector<float>& x, double rate) {
  std::vector<float> d;
  for (size_t i = 1; i < x.size(); ++i) d.push_back(x[i] - x[i - 1]);
  const double r = Rms(x);
  return r > 0 ? Rms(d) / r * rate / (2 * 3.14159265358979) : 0.0;
}

/// Fundamental frequency by normalised autocorrelation of a low-passed copy: the shortest
/// lag whose correlation peak comes within 15 % of the best one (so a repeating pattern over
/// several periods does not pass for a lower pitch). 0 when nothing periodic was found.
inline double Fundamental(const std::vector<float>& in, double rate, double minHz, double maxHz) {
  // Two one-pole low-passes at about 1 kHz tame noise and high harmonics.
  std::vector<double> x(in.size());
  const double a = 1.0 - std::exp(-2.0 * 3.14159265 * 1000.0 / rate);
  double y1 = 0, y2 = 0, mean = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    y1 += a * (in[i] - y1);
    y2 += a * (y1 - y2);
    x[i] = y2;
    mean += y2;
  }
  mean /= std::max<size_t>(1, x.size());
  for (double& v : x) v -= mean;
  const int minLag = static_cast<int>(rate / maxHz), maxLag = static_cast<int>(rate / minHz) + 1;
  const size_t n = x.size() > size_t(maxLag) + 1 ? x.size() - maxLag - 1 : 0;
  if (n < size_t(maxLag)) return 0.0;
  std::vector<double> r(maxLag + 2, 0.0);
  for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
      xy += x[i] * x[i + lag];
      xx += x[i] * x[i];
      yy += x[i + lag] * x[i + lag];
    }
    r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
  }
  double best = 0.0;
  for (int lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
  if (best < 0.3) return 0.0;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    if (r[lag] >= 0.85 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      // Parabolic interpolation around the peak.
      const double d = r[lag - 1] - 2 * r[lag] + r[lag + 1];
      const double shift = d != 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / d : 0.0;
      return rate / (lag + shift);
    }
  }
  return 0.0;
}

}  // namespace wf::test
