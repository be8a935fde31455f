/*
 * Turns a 64-bit seed into four words of state and derives every draw from NextU32, so equal seeds
 * and equal call sequences repeat the same numbers. Value and the ranges scale its output, and the
 * geometric draws reshape those uniform values to spread evenly over a sphere, ball, disc or the
 * rotations.
 */
#include "platform/math/random.h"

#include <cmath>

namespace wf {
namespace {
// Advances x through the reference, so successive calls in Seed return different words.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix(x), b = SplitMix(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would stay zero through every NextU32 step.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::NextU32() {
  // The result comes from the state before it is advanced.
  const uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
  return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Widened to 64 bits because max - min can overflow int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Keeps the high half of the product: Range(1, 7) has span 6, so a draw of 2^31 gives 1 + 3 = 4.
  return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

Vec3 Random::OnUnitSphere() {
  // Equal slices of height cover equal areas of a sphere, so a uniform z is uniform over the
  // surface.
  const float z = Range(-1.0f, 1.0f);
  const float a = Range(0.0f, 2.0f * kPi);
  const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

// Volume grows with the radius cubed; without the cube root, points would crowd the centre.
Vec3 Random::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

Vec2 Random::InsideUnitCircle() {
  const float a = Range(0.0f, 2.0f * kPi);
  // Area grows with the radius squared, hence the square root.
  const float r = std::sqrt(Value());
  return {r * std::cos(a), r * std::sin(a)};
}

Quat Random::RotationUniform() {
  const float u1 = Value(), u2 = Range(0.0f, 2.0f * kPi), u3 = Range(0.0f, 2.0f * kPi);
  const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return Quat{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.Normalized();
}

}  // namespace wf
