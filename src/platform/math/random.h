// Seedable random numbers (xoshiro128**). Float draws in 0..1 may return either end;
// integer ranges exclude their upper bound.
#pragma once

#include <cstdint>

#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace wf {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  /// Uniform in [0, 1], both ends possible.
  float Value();
  /// Uniform in [min, max] (floats, both ends possible).
  float Range(float min, float max) { return min + (max - min) * Value(); }
  /// Uniform integer in [min, max): the upper bound is excluded; min when max <= min.
  int Range(int min, int max);
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Vec2 InsideUnitCircle();
  Quat RotationUniform();

 private:
  uint32_t s_[4];
};

namespace random {
/// Draws from the current engine's generator (seeded by --seed); a fixed fallback without one.
Random& Current();
inline float Value() { return Current().Value(); }
inline float Range(float min, float max) { return Current().Range(min, max); }
inline int Range(int min, int max) { return Current().Range(min, max); }
}  // namespace random

}  // namespace wf
