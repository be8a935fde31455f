/*
 * Turns a few authored parameters into RGBA pixels. Once the fields are read, OnLoaded checks the
 * size and runs Generate, which fills a local buffer pixel by pixel, blending colorA towards
 * colorB by a value t, and hands it to SetPixels. SetPixels is the one place that replaces the
 * stored pixels and raises the version.
 */
#include "platform/render/texture.h"

#include <atomic>
#include <cmath>

#include "platform/math/noise.h"
#include "platform/scene/fields.h"

namespace wf {
namespace {
uint64_t NextTextureId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}
uint8_t ToByte(float v) { return static_cast<uint8_t>(mathf::Clamp01(v) * 255.0f + 0.5f); }
// Unsigned arithmetic wraps on overflow, so negative coordinates or seeds are fine. The result
// lies in 0..1 and depends only on the arguments, so regenerating gives the same grains.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float(h ^ (h >> 16)) / 4294967295.0f;
}
}  // namespace

Texture::Texture() : id_(NextTextureId()) {}

void Texture::SetPixels(int w, int h, std::vector<uint8_t> rgba) {
  // A buffer of the wrong length is ignored, leaving old pixels and version in place: 2 by 2 needs
  // exactly 16 bytes.
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) return;
  width_ = w;
  height_ = h;
  pixels_ = std::move(rgba);
  ++version_;
}

void Texture::Generate() {
  const int n = mathf::Clamp(size, 1, 2048);
  std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
  const float off = float(seed) * 17.31f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = float(x) / n, v = float(y) / n;
      float t = 0;
      if (generator == "solid") {
        t = 0;
      } else if (generator == "checker") {
        const int cx = int(std::floor(u * scale)), cy = int(std::floor(v * scale));
        t = ((cx + cy) & 1) ? 1.0f : 0.0f;
      } else if (generator == "stripes") {
        // With scale 8 and size 128 a period is 16 pixels: 8 of colorA, then 8 of colorB.
        t = std::fmod(u * scale, 1.0f) < 0.5f ? 0.0f : 1.0f;
      } else {
        // Fractal noise that tiles: sample on a torus-like wrap by blending shifted copies.
        float amp = 0.5f, freq = scale, sum = 0, norm = 0;
        // At least one octave runs, so norm is never zero in the division below.
        for (int o = 0; o < std::max(1, octaves); ++o) {
          const float a = PerlinNoise(u * freq + off, v * freq + off);
          const float b = PerlinNoise((u - 1) * freq + off, v * freq + off);
          const float c = PerlinNoise(u * freq + off, (v - 1) * freq + off);
          const float d = PerlinNoise((u - 1) * freq + off, (v - 1) * freq + off);
          // At u = 0 this is sample a, taken at off; as u nears 1 it becomes b, whose coordinate
          // also nears off, so opposite edges meet.
          const float s =
              mathf::LerpUnclamped(mathf::LerpUnclamped(a, b, u), mathf::LerpUnclamped(c, d, u), v);
          sum += s * amp;
          norm += amp;
          amp *= 0.5f;
          freq *= 2;
        }
        t = sum / norm;
        t = mathf::Clamp01((t - 0.5f) * contrast * 2.0f + 0.5f);
        // Must follow the clamp: a t above 1 marks a grain, which the colour step below brightens
        // by 0.15.
        if (generator == "asphalt" && Hash(x, y, seed) > 0.985f) t = 1.2f;
      }
      const Color c =
          Color::Lerp(colorA, colorB, t) + (t > 1.0f ? Color(0.15f, 0.15f, 0.15f, 0) : Color(0, 0, 0, 0));
      uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = ToByte(c.r);
      p[1] = ToByte(c.g);
      p[2] = ToByte(c.b);
      p[3] = ToByte(c.a);
    }
  SetPixels(n, n, std::move(px));
}

void Texture::VisitFields(FieldVisitor& f) {
  f("generator", generator);
  f("size", size);
  f("colorA", colorA);
  f("colorB", colorB);
  f("scale", scale);
  f("contrast", contrast);
  f("octaves", octaves);
  f("seed", seed);
}

bool Texture::OnLoaded(std::string& error) {
  if (size < 1 || size > 2048) {
    error = "texture size must be 1..2048";
    return false;
  }
  Generate();
  return true;
}

}  // namespace wf
