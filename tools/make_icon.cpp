// Draws the game's icon (a car with a crumpled nose striking sparks, on a rounded tile) as
// RGBA PNG files of the asked sizes: make_icon OUT_FOLDER SIZE... writes wreckfield-SIZE.png.
// The icon is drawn from shapes at build time, so the repository holds no image files.
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Colours carry straight alpha, with channels from 0 to 1 that are not multiplied by a. Sample
// layers them with Over for one point, Draw weights and averages them into 8-bit RGBA pixels, and
// main writes each finished buffer as a PNG.
struct Rgba {
  float r, g, b, a;
};
struct P {
  float x, y;
};

/// Even-odd rule: is (x, y) inside the closed polygon?
bool InPolygon(const std::vector<P>& poly, float x, float y) {
  // Each edge crossed to the right of the point flips the result, so an odd count means inside.
  // The paired > tests count a shared vertex once and skip horizontal edges, which also keeps b.y
  // - a.y from being zero in the division.
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const P a = poly[i], b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

bool InRoundedSquare(float x, float y, float lo, float hi, float radius) {
  // The nearest point of the square shrunk by radius: along the sides only one axis differs, at
  // the corners both do, which rounds them. With 0.03, 0.97 and 0.18, the point (0.05, 0.05) is
  // measured from (0.21, 0.21), about 0.23 away, and falls outside.
  const float cx = std::clamp(x, lo + radius, hi - radius), cy = std::clamp(y, lo + radius, hi - radius);
  return x >= lo && x <= hi && y >= lo && y <= hi &&
         (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool InCircle(float x, float y, P c, float r) {
  return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r;
}

/// Within `half` of the segment a-b (a stroke with round ends).
bool OnSegment(float x, float y, P a, P b, float half) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  // Projects the point onto the line, and the clamp to 0..1 gives the stroke its round ends. The
  // two ends must differ, as the squared length is the divisor.
  const float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  const float px = a.x + t * dx - x, py = a.y + t * dy - y;
  return px * px + py * py <= half * half;
}

Rgba Over(Rgba under, Rgba over) {
  const float a = over.a + under.a * (1 - over.a);
  // Two fully transparent colours would otherwise divide by zero in mix.
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](float u, float o) { return (o * over.a + u * under.a * (1 - over.a)) / a; };
  return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), a};
}

/// The icon's colour at a point of the unit square (y down).
Rgba Sample(float x, float y) {
  // Corners in order around the outline; InPolygon joins the last to the first. The zigzag in x
  // between 0.80 and 0.87 is the crumpled nose.
  static const std::vector<P> kBody = {{0.16f, 0.66f}, {0.13f, 0.57f}, {0.19f, 0.49f}, {0.34f, 0.46f},
                                       {0.42f, 0.34f}, {0.62f, 0.34f}, {0.72f, 0.46f}, {0.80f, 0.48f},
                                       {0.85f, 0.50f}, {0.80f, 0.53f}, {0.87f, 0.56f}, {0.81f, 0.59f},
                                       {0.86f, 0.63f}, {0.80f, 0.66f}};
  static const std::vector<P> kRearWindow = {
      {0.44f, 0.375f}, {0.525f, 0.375f}, {0.525f, 0.455f}, {0.385f, 0.455f}};
  static const std::vector<P> kFrontWindow = {
      {0.55f, 0.375f}, {0.61f, 0.375f}, {0.69f, 0.455f}, {0.55f, 0.455f}};
  static const std::array<P, 2> kWheels = {P{0.30f, 0.665f}, P{0.68f, 0.665f}};
  static const std::array<std::array<P, 2>, 3> kSparks = {{{P{0.89f, 0.50f}, P{0.95f, 0.42f}},
                                                           {P{0.90f, 0.56f}, P{0.97f, 0.56f}},
                                                           {P{0.89f, 0.62f}, P{0.94f, 0.69f}}}};
  // Layers are painted back to front, so the order of the steps below decides what covers what.
  // Points outside the tile stay fully transparent.
  Rgba c{0, 0, 0, 0};
  if (!InRoundedSquare(x, y, 0.03f, 0.97f, 0.18f)) return c;
  // The tile: warm orange, darker towards the bottom.
  c = {0.96f - 0.22f * y, 0.45f - 0.25f * y, 0.12f - 0.05f * y, 1};
  // Ellipse for the shadow under the car. At 0.35 alpha over the opaque tile it leaves 65% of the
  // tile's colour.
  const float sx = (x - 0.5f) / 0.38f, sy = (y - 0.76f) / 0.035f;
  if (sx * sx + sy * sy <= 1) c = Over(c, {0, 0, 0, 0.35f});
  if (InPolygon(kBody, x, y)) c = Over(c, {0.97f, 0.97f, 0.95f, 1});
  if (InPolygon(kRearWindow, x, y) || InPolygon(kFrontWindow, x, y)) c = Over(c, {0.16f, 0.22f, 0.30f, 1});
  for (P w : kWheels) {
    if (InCircle(x, y, w, 0.085f)) c = Over(c, {0.10f, 0.10f, 0.11f, 1});
    if (InCircle(x, y, w, 0.038f)) c = Over(c, {0.70f, 0.72f, 0.75f, 1});
  }
  for (const auto& s : kSparks)
    if (OnSegment(x, y, s[0], s[1], 0.016f)) c = Over(c, {1.0f, 0.86f, 0.25f, 1});
  return c;
}

std::vector<unsigned char> Draw(int size) {
  constexpr int kSub = 4;  // 4x4 samples a pixel: smooth edges at every size
  std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sj = 0; sj < kSub; ++sj)
        for (int si = 0; si < kSub; ++si) {
          const Rgba s = Sample((i + (si + 0.5f) / kSub) / size, (j + (sj + 0.5f) / kSub) / size);
          // Colour is weighted by alpha so that transparent samples don't darken the tile's rim.
          r += s.r * s.a, g += s.g * s.a, b += s.b * s.a, a += s.a;
        }
      unsigned char* out = &px[(static_cast<size_t>(j) * size + i) * 4];
      const float n = kSub * kSub;
      // Dividing by the summed alpha restores straight colour, while alpha itself is averaged over
      // all 16 samples. With 4 samples on the tile, the pixel keeps the tile's full colour and
      // gets alpha 64.
      out[0] = static_cast<unsigned char>(std::lround(255 * (a > 0 ? r / a : 0)));
      out[1] = static_cast<unsigned char>(std::lround(255 * (a > 0 ? g / a : 0)));
      out[2] = static_cast<unsigned char>(std::lround(255 * (a > 0 ? b / a : 0)));
      out[3] = static_cast<unsigned char>(std::lround(255 * a / n));
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icon OUT_FOLDER SIZE...\n");
    return 2;
  }
  for (int k = 2; k < argc; ++k) {
    const int size = std::atoi(argv[k]);
    // Text that is not a number becomes 0 in atoi and is refused here too. Files written for
    // earlier sizes stay in place.
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icon: size %s is not in 16..1024\n", argv[k]);
      return 2;
    }
    const std::string path = std::string(argv[1]) + "/wreckfield-" + argv[k] + ".png";
    const std::vector<unsigned char> px = Draw(size);
    if (!stbi_write_png(path.c_str(), size, size, 4, px.data(), size * 4)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
