/*
 * Draws the loaded level into RGBA bytes on the CPU, by depth-tested rasterising of flat-coloured
 * triangles in a parallel projection. RenderLevelPicture collects the renderers and terrains, fits
 * a View around their extent and takes the lighting from the scene as a Look. DrawLevel hands
 * these to DrawMesh, terrains first and meshes after, with a callback that picks a triangle's
 * material colours, while Canvas keeps the nearest surface at a pixel. The finished canvas is
 * measured, drawn again with more exposure if it came out dark, and only then turned into bytes.
 */
#include "frontend/level_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/geometry/mesh.h"
#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/mat4.h"
#include "platform/render/environment.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"
#include "platform/render/texture.h"
#include "platform/render/tone_curve.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"

namespace wf {

namespace {

/// Slant of the view: degrees below the horizon, looking along +z.
constexpr float kViewDown = 60.0f;

/// The scene's light as the game draws it: the sky's hemisphere ambient, the sun (the
/// brightest directional light; none without one) and the exposure with the renderer's tone
/// curve. So a night level is drawn at night.
struct Look {
  Vec3 skyTop, skyHorizon, ground;  ///< ambient, linear
  Vec3 toSun{0, 1, 0};
  Vec3 sun;  ///< radiance, linear
  float exposure = 1.0f;
  Vec3 horizon;  ///< the sky's horizon colour behind the level, linear

  static Color ToneMapped(const Vec3& c, float exposure) {
    const Vec3 s = ToneMapToSrgb(c, exposure);
    return Color(s.x, s.y, s.z, 1.0f);
  }
  Color Background() const { return ToneMapped(horizon, exposure); }
  Color Shade(const Color& albedo, const Color& emission, bool unlit, const Vec3& n) const {
    const Vec3 a = LinearFromSrgb(albedo);
    const Vec3 e{emission.r, emission.g, emission.b};
    // Unlit surfaces skip ambient and sun but still go through the exposure, so the lift for dark
    // levels brightens them too.
    if (unlit) return ToneMapped(a + e, exposure);
    // Maps n.y from -1..1 to 0..1: a roof (n.y 1) gets pure skyTop, a wall (n.y 0) half ground and
    // half skyHorizon, a face pointing down pure ground.
    const float up = n.y * 0.5f + 0.5f;
    const Vec3 sky = Vec3::Lerp(skyHorizon, skyTop, std::max(n.y, 0.0f));
    const Vec3 ambient = Vec3::Lerp(ground, sky, up);
    const float ndl = std::max(0.0f, Vec3::Dot(n, toSun));
    const Vec3 lit{a.x * (ambient.x + sun.x * ndl), a.y * (ambient.y + sun.y * ndl),
                   a.z * (ambient.z + sun.z * ndl)};
    return ToneMapped(lit + e, exposure);
  }
};

Look SceneLook() {
  EnvironmentSettings env;
  for (Environment* e : FindObjectsOfType<Environment>())
    if (e->IsActiveAndEnabled()) {
      env = e->settings;
      break;
    }
  Look look;
  look.skyTop = LinearFromSrgb(env.skyTop) * env.ambientIntensity;
  look.skyHorizon = LinearFromSrgb(env.skyHorizon) * env.ambientIntensity;
  look.ground = LinearFromSrgb(env.ground) * env.ambientIntensity;
  look.exposure = env.exposure;
  // Negated because Look wants the direction towards the sun; a directional light found below
  // replaces it.
  look.toSun = (env.sunDirection * -1.0f).Normalized();
  const Light* sun = nullptr;
  for (Light* l : FindObjectsOfType<Light>())
    if (l->IsActiveAndEnabled() && l->type == LightType::Directional &&
        (!sun || l->intensity > sun->intensity))
      sun = l;
  if (sun) {
    look.toSun = (sun->transform().Forward() * -1.0f).Normalized();
    look.sun = LinearFromSrgb(sun->color) * sun->intensity;
  }
  // Left without ambientIntensity, so dimming the ambient light does not darken the sky behind the
  // level.
  look.horizon = LinearFromSrgb(env.skyHorizon);
  return look;
}

struct View {
  Vec3 right{1, 0, 0}, up, along;  // screen right, screen up, into the screen
  float minX = 0, minY = 0, scale = 1;
  int w = 0, h = 0;
  // Gives pixel x and y, and as z the unscaled distance into the screen, smaller being nearer.
  // Rows count from the top, so y is flipped: a point at minY lands on y = h.
  Vec3 Project(const Vec3& p) const {
    return {(Vec3::Dot(p, right) - minX) * scale, static_cast<float>(h) - (Vec3::Dot(p, up) - minY) * scale,
            Vec3::Dot(p, along)};
  }
};

struct Canvas {
  int w, h;
  std::vector<float> depth;
  std::vector<Color> color;
  Canvas(int width, int height, const Color& background)
      : w(width),
        h(height),
        depth(static_cast<size_t>(width) * height, std::numeric_limits<float>::infinity()),
        color(static_cast<size_t>(width) * height, background) {}

  void Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& col) {
    // Twice the signed area. The weights below are divided by it, so its sign cancels out and both
    // windings are filled; slivers near zero are dropped before that division.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-8f) return;
    // The bounding box is clamped to the canvas, which keeps the indexing in range and leaves the
    // loops empty for a triangle wholly outside.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        // Barycentric weights at the pixel's centre. For a(0,0), b(4,0), c(0,4) the area is 16,
        // and pixel (0,0), sampled at (0.5,0.5), gets wa 0.75, wb 0.125 and wc 0.125.
        const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const float wc = 1.0f - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        // Plain linear interpolation is exact here because the projection is parallel; a
        // perspective view would need a division by depth.
        const float z = wa * a.z + wb * b.z + wc * c.z;
        float& d = depth[static_cast<size_t>(y) * w + x];
        // At equal depth the surface drawn first stays, so the drawing order decides between
        // coplanar faces.
        if (z >= d) continue;
        d = z;
        color[static_cast<size_t>(y) * w + x] = col;
      }
  }
};

/// Mean colour of a texture's pixels (white without any): what a textured surface looks like
/// from far enough away that its pattern blurs.
Color MeanColour(const Texture& t) {
  const std::vector<uint8_t>& px = t.Pixels();
  if (px.size() < 4) return Color::White();
  double r = 0, g = 0, b = 0;
  const size_t n = px.size() / 4;
  for (size_t i = 0; i < n; ++i) {
    r += px[4 * i];
    g += px[4 * i + 1];
    b += px[4 * i + 2];
  }
  // Averages and scales from bytes to 0..1 in one factor: a red value of 255 and one of 0 sum to
  // 255, times 1/510 gives 0.5. Alpha is not weighed in.
  const double k = 1.0 / (255.0 * static_cast<double>(n));
  return Color(static_cast<float>(r * k), static_cast<float>(g * k), static_cast<float>(b * k), 1.0f);
}

/// What a triangle is made of before it is lit.
struct Surface {
  Color albedo = Color::White();
  Color emission = Color::Black();
  bool unlit = false;
};

/// Draws one mesh's triangles in world space, lit by `look`; `surfaceOf(submesh, i0, i1, i2,
/// centre)` gives each triangle's Surface.
template <class F>
void DrawMesh(Canvas& canvas, const View& view, const Look& look, const Mesh& mesh, const Mat4& toWorld,
              F surfaceOf) {
  const std::vector<Vec3>& v = mesh.Vertices();
  // Vertices are transformed once up front, as triangles share them; world positions serve the
  // normals and centres, screen positions the filling.
  std::vector<Vec3> world(v.size()), screen(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    world[i] = toWorld.MultiplyPoint3x4(v[i]);
    screen[i] = view.Project(world[i]);
  }
  for (int s = 0; s < mesh.SubMeshCount(); ++s) {
    const std::vector<uint32_t>& idx = mesh.Indices(s);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const uint32_t i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
      // A triangle with an index past the vertices is skipped rather than read out of bounds.
      if (i0 >= v.size() || i1 >= v.size() || i2 >= v.size()) continue;
      Vec3 n = Vec3::Cross(world[i1] - world[i0], world[i2] - world[i0]);
      const float len = n.Magnitude();
      // The cross product's length is twice the triangle's area; without this test a collapsed
      // triangle would divide by zero.
      if (len < 1e-9f) continue;
      n = n / len;
      // Either winding: the face seen from above.
      if (Vec3::Dot(n, view.along) > 0) n = n * -1.0f;
      const Vec3 centre = (world[i0] + world[i1] + world[i2]) / 3.0f;
      const Surface f = surfaceOf(s, i0, i1, i2, centre);
      canvas.Triangle(screen[i0], screen[i1], screen[i2], look.Shade(f.albedo, f.emission, f.unlit, n));
    }
  }
}

Color Mix(const Color& a, const Color& b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// A picture darker than this on average (0..1) is lifted, by at most kMaxLift in exposure.
constexpr float kReadableMean = 0.16f;
constexpr float kMaxLift = 16.0f;

// Declared ahead because RenderLevelPicture calls it before its definition in the second unnamed
// namespace.
Canvas DrawLevel(int width, int height, const View& view, const Look& look,
                 const std::vector<MeshRenderer*>& meshes, const std::vector<Terrain*>& terrains);
float MeanLuma(const Canvas& canvas);

}  // namespace

std::string LevelPictureFile(const std::string& folder, const std::string& sceneName) {
  return folder + "/" + sceneName + ".png";
}

std::vector<uint8_t> RenderLevelPicture(Engine& engine, int width, int height) {
  // Negative sides are clamped before the multiplication, since a cast to size_t would make them
  // huge; a side of zero or less returns an empty vector.
  std::vector<uint8_t> out(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0);
  if (width <= 0 || height <= 0) return out;
  View view;
  const float down = kViewDown * 0.017453292519943295f;
  // At 60 degrees along is (0, -0.87, 0.5) and up is (0, 0.5, 0.87), perpendicular unit vectors: a
  // metre of height rises 0.5 on the picture, a metre of depth 0.87.
  view.along = Vec3{0, -std::sin(down), std::cos(down)};
  view.up = Vec3{0, std::cos(down), std::sin(down)};
  view.w = width;
  view.h = height;

  std::vector<MeshRenderer*> meshes;
  for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>())
    if (r->IsActiveAndEnabled()) meshes.push_back(r);
  std::vector<Terrain*> terrains = FindObjectsOfType<Terrain>();

  // Frame what is built on the level: the meshes' extent (without the ground, which may run
  // far past it), else the terrain.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (MeshRenderer* r : meshes) {
    const Bounds b = r->WorldBounds();
    // Left out of the framing only; DrawLevel still draws them, and they may run off the picture's
    // edge.
    if (b.extents.x > 60 || b.extents.z > 60) continue;  // ground planes and perimeter walls
    lo = Vec3::Min(lo, b.Min());
    hi = Vec3::Max(hi, b.Max());
  }
  if (lo.x > hi.x)
    for (Terrain* t : terrains) {
      lo = Vec3::Min(lo, t->transform().Position());
      hi = Vec3::Max(hi, t->transform().Position() + t->size);
    }
  // lo still above hi means that nothing was found to frame, so a fixed box around the origin
  // keeps the spans below positive.
  if (lo.x > hi.x) {
    lo = Vec3{-10, 0, -10};
    hi = Vec3{10, 1, 10};
  }
  // Screen extent of the box's corners, padded, fitted to the picture's shape.
  float sx0 = 1e9f, sx1 = -1e9f, sy0 = 1e9f, sy1 = -1e9f;
  for (int k = 0; k < 8; ++k) {
    // The bits of k choose the corner: k = 5 (binary 101) takes hi.x, lo.y, hi.z.
    const Vec3 c{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
    sx0 = std::min(sx0, Vec3::Dot(c, view.right));
    sx1 = std::max(sx1, Vec3::Dot(c, view.right));
    sy0 = std::min(sy0, Vec3::Dot(c, view.up));
    sy1 = std::max(sy1, Vec3::Dot(c, view.up));
  }
  // The added whole unit keeps the spans above zero even for a box without size, as the scale
  // divides by them.
  const float pad = 0.05f * std::max(sx1 - sx0, sy1 - sy0) + 1.0f;
  sx0 -= pad;
  sx1 += pad;
  sy0 -= pad;
  sy1 += pad;
  // The tighter side sets the scale and the other gets equal margins. A 100 by 100 extent in a 400
  // by 200 picture takes scale 2, shows 200 units across, and minX lies 100 left of the centre.
  view.scale = std::min(width / (sx1 - sx0), height / (sy1 - sy0));
  view.minX = (sx0 + sx1) * 0.5f - width * 0.5f / view.scale;
  view.minY = (sy0 + sy1) * 0.5f - height * 0.5f / view.scale;

  const Look look = SceneLook();
  Canvas canvas = DrawLevel(width, height, view, look, meshes, terrains);
  // A night level drawn as it is played is near black at this size (its light comes from
  // the cars' lamps): lifted as a long exposure would, it keeps its night colours and shows
  // its layout.
  if (const float mean = MeanLuma(canvas); mean > 1e-4f && mean < kReadableMean) {
    Look lifted = look;
    // The mean is measured on display values but exposure acts on linear light, hence the power of
    // 2.2. A mean of 0.08 gives 2^2.2, about 4.6 times; 0.04 would give about 21 and is capped at
    // 16.
    lifted.exposure *= std::min(kMaxLift, std::pow(kReadableMean / mean, 2.2f));
    canvas = DrawLevel(width, height, view, lifted, meshes, terrains);
  }
  for (size_t i = 0; i < canvas.color.size(); ++i) {
    const Color& c = canvas.color[i];
    // Adding 0.5 before the cast rounds to the nearest byte instead of down: 0.5 becomes 128.
    out[4 * i] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
    out[4 * i + 1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
    out[4 * i + 2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    out[4 * i + 3] = 255;
  }
  return out;
}

namespace {

Canvas DrawLevel(int width, int height, const View& view, const Look& look,
                 const std::vector<MeshRenderer*>& meshes, const std::vector<Terrain*>& terrains) {
  Canvas canvas(width, height, look.Background());
  for (Terrain* t : terrains) {
    const Mesh* m = t->DrawMesh();
    if (!m) continue;
    const int layers = t->AlphamapLayers();
    DrawMesh(
        canvas, view, look, *m, t->transform().LocalToWorldMatrix(),
        [&](int, uint32_t, uint32_t, uint32_t, const Vec3& at) {
          if (layers <= 0) return Surface{Color(0.3f, 0.45f, 0.2f, 1.0f)};
          // One alphamap cell, the one under the triangle's centre, colours the whole triangle.
          const Vec2 cell = t->WorldToAlphamap(at);
          const std::vector<float> wts = t->GetAlphamap(static_cast<int>(cell.x), static_cast<int>(cell.y));
          Color c(0, 0, 0, 1);
          float sum = 0;
          for (int i = 0; i < layers && i < static_cast<int>(wts.size()); ++i) {
            const Color& a = t->layers[static_cast<size_t>(i)].colorA;
            c = Color(c.r + a.r * wts[static_cast<size_t>(i)], c.g + a.g * wts[static_cast<size_t>(i)],
                      c.b + a.b * wts[static_cast<size_t>(i)], 1.0f);
            sum += wts[static_cast<size_t>(i)];
          }
          // Dividing by the sum keeps the brightness when weights do not add up to 1: 0.5 and 0.25
          // count as two thirds and one third. With no weight at all the first layer's colour
          // stands in.
          return Surface{sum > 0 ? Color(c.r / sum, c.g / sum, c.b / sum, 1.0f) : t->layers.front().colorA};
        });
  }
  // Averaging walks a whole texture, so the result is kept per texture for this pass, however many
  // materials share it.
  std::unordered_map<const Texture*, Color> textureMeans;
  for (MeshRenderer* r : meshes) {
    const MeshFilter* f = r->object().GetComponent<MeshFilter>();
    const std::shared_ptr<Mesh> mesh = f ? f->CurrentMesh() : nullptr;
    if (!mesh) continue;
    const auto& mats = r->SharedMaterials();
    const std::vector<Color>& vc = mesh->Colors();
    // Runs parallel to mats; entries without a material or texture stay white, which leaves the
    // colour unchanged when multiplied.
    std::vector<Color> tints(mats.size(), Color::White());
    for (size_t k = 0; k < mats.size(); ++k)
      if (mats[k] && mats[k]->mainTexture) {
        const Texture* tex = mats[k]->mainTexture.get();
        auto it = textureMeans.find(tex);
        if (it == textureMeans.end()) it = textureMeans.emplace(tex, MeanColour(*tex)).first;
        tints[k] = it->second;
      }
    DrawMesh(canvas, view, look, *mesh, r->transform().LocalToWorldMatrix(),
             [&](int s, uint32_t i0, uint32_t, uint32_t, const Vec3&) {
               // Submeshes beyond the material list reuse the last material: with two materials,
               // submesh 3 takes index 1. With none, the Surface defaults apply.
               const Material* m =
                   mats.empty() ? nullptr : mats[std::min(static_cast<size_t>(s), mats.size() - 1)].get();
               Surface f;
               if (m) {
                 f.albedo = Mix(m->color, tints[std::min(static_cast<size_t>(s), mats.size() - 1)]);
                 f.emission = m->emissionColor;
                 f.unlit = m->unlit;
               }
               // The first corner's vertex colour tints the whole triangle; meshes without vertex
               // colours skip this.
               if (i0 < vc.size()) f.albedo = Mix(f.albedo, vc[i0]);
               return f;
             });
  }
  return canvas;
}

float MeanLuma(const Canvas& canvas) {
  double sum = 0;
  // Rec. 709 luma weights, applied to the tone-mapped colours and the background alike.
  for (const Color& c : canvas.color) sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  return canvas.color.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(canvas.color.size()));
}

}  // namespace

}  // namespace wf
