#include "platform/math/noise.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace wf {
namespace {

// Ken Perlin's reference permutation, repeated so indices up to 511 need no wrap.
constexpr unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int P(int i) { return kPerm[i & 255]; }
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Grad(int hash, float x, float y) {
  switch (hash & 7) {
    case 0:
      return x + y;
    case 1:
      return -x + y;
    case 2:
      return x - y;
    case 3:
      return -x - y;
    case 4:
      return x;
    case 5:
      return -x;
    case 6:
      return y;
    default:
      return -y;
  }
}
float Mix(float a, float b, float t) { return a + (b - a) * t; }

// Grad without a branch: the hash is random from corner to corner, so the switch above is
// mispredicted on most calls. Each gradient is a sum of two terms, ±x or ±y, with -0 for a
// missing one; adding -0 leaves every float unchanged and a - b is a + (-b), so each case is
// the very float of the switch's formula.
constexpr uint32_t kSign = 0x80000000u, kAll = 0xffffffffu;
constexpr uint32_t kKeepX[8] = {kAll, kAll, kAll, kAll, kAll, kAll, 0, 0};
constexpr uint32_t kZeroX[8] = {0, 0, 0, 0, 0, 0, kSign, kSign};
constexpr uint32_t kFlipX[8] = {0, kSign, 0, kSign, 0, kSign, 0, 0};
constexpr uint32_t kKeepY[8] = {kAll, kAll, kAll, kAll, 0, 0, kAll, kAll};
constexpr uint32_t kZeroY[8] = {0, 0, 0, 0, kSign, kSign, 0, 0};
constexpr uint32_t kFlipY[8] = {0, 0, kSign, kSign, 0, 0, 0, kSign};

inline uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}
inline float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}
inline float GradSelect(int hash, float x, float y) {
  const int h = hash & 7;
  const float a = FromBits(((Bits(x) & kKeepX[h]) | kZeroX[h]) ^ kFlipX[h]);
  const float b = FromBits(((Bits(y) & kKeepY[h]) | kZeroY[h]) ^ kFlipY[h]);
  return a + b;
}

float Finish(float n) {
  // n lies in about -1..1; map to 0..1 like a height value.
  float r = (n + 1.0f) * 0.5f;
  return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}

/// The lattice cell of a floored coordinate, 0..255. Beyond int range (and for NaN) the cell is
/// 0, what the processor's truncating conversion gives (and the vector kernels get); converting
/// such a float to int in C++ is undefined.
int LatticeCell(float f) { return f >= -2147483648.0f && f < 2147483648.0f ? static_cast<int>(f) & 255 : 0; }

/// Any input, through std::floor (huge, infinite or NaN coordinates land here).
float PerlinNoiseGeneral(float x, float y) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int xi = LatticeCell(fx), yi = LatticeCell(fy);
  const float xf = x - fx, yf = y - fy;
  const float u = Fade(xf), v = Fade(yf);
  const int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1);
  const int ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  return Finish(Mix(Mix(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u),
                    Mix(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u), v));
}

}  // namespace

const unsigned char* PerlinPermutation() { return kPerm; }

float PerlinNoise(float x, float y) {
  // Coordinates well inside int range (every use): the floor from an integer conversion and
  // branch-free gradients, the same operations on the same values as the general path. Its
  // floor of -0 is +0, which can only change the sign of a zero on the way, never the result.
  constexpr float kFast = 1073741824.0f;  // 2^30
  if (!(std::fabs(x) < kFast && std::fabs(y) < kFast)) return PerlinNoiseGeneral(x, y);
  int ix = static_cast<int>(x), iy = static_cast<int>(y);  // truncated towards zero
  ix -= x < static_cast<float>(ix);
  iy -= y < static_cast<float>(iy);
  const float fx = static_cast<float>(ix), fy = static_cast<float>(iy);
  const int xi = ix & 255, yi = iy & 255;
  const float xf = x - fx, yf = y - fy;
  const float u = Fade(xf), v = Fade(yf);
  const int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1);
  const int ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  return Finish(Mix(Mix(GradSelect(aa, xf, yf), GradSelect(ba, xf - 1, yf), u),
                    Mix(GradSelect(ab, xf, yf - 1), GradSelect(bb, xf - 1, yf - 1), u), v));
}

}  // namespace wf
