#include "frontend/level_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/geometry/mesh.h"
#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/mat4.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"

namespace wf {

namespace {

/// Slant of the view: degrees below the horizon, looking along +z.
constexpr float kViewDown = 60.0f;
/// Direction towards the sun.
const Vec3 kToSun = Vec3{-0.45f, 0.8f, -0.4f}.Normalized();
constexpr float kAmbient = 0.5f;
const Color kSky{0.55f, 0.68f, 0.85f, 1.0f};

struct View {
  Vec3 right{1, 0, 0}, up, along;  // screen right, screen up, into the screen
  float minX = 0, minY = 0, scale = 1;
  int w = 0, h = 0;
  Vec3 Project(const Vec3& p) const {
    return {(Vec3::Dot(p, right) - minX) * scale, static_cast<float>(h) - (Vec3::Dot(p, up) - minY) * scale,
            Vec3::Dot(p, along)};
  }
};

struct Canvas {
  int w, h;
  std::vector<float> depth;
  std::vector<Color> color;
  Canvas(int width, int height)
      : w(width),
        h(height),
        depth(static_cast<size_t>(width) * height, std::numeric_limits<float>::infinity()),
        color(static_cast<size_t>(width) * height, kSky) {}

  void Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& col) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-8f) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const float wc = 1.0f - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const float z = wa * a.z + wb * b.z + wc * c.z;
        float& d = depth[static_cast<size_t>(y) * w + x];
        if (z >= d) continue;
        d = z;
        color[static_cast<size_t>(y) * w + x] = col;
      }
  }
};

Color Shade(const Color& albedo, const Vec3& normal) {
  const float lit = kAmbient + (1.0f - kAmbient) * std::max(0.0f, Vec3::Dot(normal, kToSun));
  return Color(albedo.r * lit, albedo.g * lit, albedo.b * lit, 1.0f);
}

/// Draws one mesh's triangles in world space; `colorOf(submesh, i0, i1, i2, centre)` gives
/// each triangle's colour before shading.
template <class F>
void DrawMesh(Canvas& canvas, const View& view, const Mesh& mesh, const Mat4& toWorld, F colorOf) {
  const std::vector<Vec3>& v = mesh.Vertices();
  std::vector<Vec3> world(v.size()), screen(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    world[i] = toWorld.MultiplyPoint3x4(v[i]);
    screen[i] = view.Project(world[i]);
  }
  for (int s = 0; s < mesh.SubMeshCount(); ++s) {
    const std::vector<uint32_t>& idx = mesh.Indices(s);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const uint32_t i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
      if (i0 >= v.size() || i1 >= v.size() || i2 >= v.size()) continue;
      Vec3 n = Vec3::Cross(world[i1] - world[i0], world[i2] - world[i0]);
      const float len = n.Magnitude();
      if (len < 1e-9f) continue;
      n = n / len;
      // Either winding: the face seen from above.
      if (Vec3::Dot(n, view.along) > 0) n = n * -1.0f;
      const Vec3 centre = (world[i0] + world[i1] + world[i2]) / 3.0f;
      canvas.Triangle(screen[i0], screen[i1], screen[i2], Shade(colorOf(s, i0, i1, i2, centre), n));
    }
  }
}

Color Mix(const Color& a, const Color& b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

}  // namespace

std::string LevelPictureFile(const std::string& folder, const std::string& sceneName) {
  return folder + "/" + sceneName + ".png";
}

std::vector<uint8_t> RenderLevelPicture(Engine& engine, int width, int height) {
  std::vector<uint8_t> out(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0);
  if (width <= 0 || height <= 0) return out;
  View view;
  const float down = kViewDown * 0.017453292519943295f;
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
    if (b.extents.x > 60 || b.extents.z > 60) continue;  // ground planes and perimeter walls
    lo = Vec3::Min(lo, b.Min());
    hi = Vec3::Max(hi, b.Max());
  }
  if (lo.x > hi.x)
    for (Terrain* t : terrains) {
      lo = Vec3::Min(lo, t->transform().Position());
      hi = Vec3::Max(hi, t->transform().Position() + t->size);
    }
  if (lo.x > hi.x) {
    lo = Vec3{-10, 0, -10};
    hi = Vec3{10, 1, 10};
  }
  // Screen extent of the box's corners, padded, fitted to the picture's shape.
  float sx0 = 1e9f, sx1 = -1e9f, sy0 = 1e9f, sy1 = -1e9f;
  for (int k = 0; k < 8; ++k) {
    const Vec3 c{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
    sx0 = std::min(sx0, Vec3::Dot(c, view.right));
    sx1 = std::max(sx1, Vec3::Dot(c, view.right));
    sy0 = std::min(sy0, Vec3::Dot(c, view.up));
    sy1 = std::max(sy1, Vec3::Dot(c, view.up));
  }
  const float pad = 0.05f * std::max(sx1 - sx0, sy1 - sy0) + 1.0f;
  sx0 -= pad;
  sx1 += pad;
  sy0 -= pad;
  sy1 += pad;
  view.scale = std::min(width / (sx1 - sx0), height / (sy1 - sy0));
  view.minX = (sx0 + sx1) * 0.5f - width * 0.5f / view.scale;
  view.minY = (sy0 + sy1) * 0.5f - height * 0.5f / view.scale;

  Canvas canvas(width, height);
  for (Terrain* t : terrains) {
    const Mesh* m = t->DrawMesh();
    if (!m) continue;
    const int layers = t->AlphamapLayers();
    DrawMesh(canvas, view, *m, t->transform().LocalToWorldMatrix(),
             [&](int, uint32_t, uint32_t, uint32_t, const Vec3& at) {
               if (layers <= 0) return Color(0.3f, 0.45f, 0.2f, 1.0f);
               const Vec2 cell = t->WorldToAlphamap(at);
               const std::vector<float> wts =
                   t->GetAlphamap(static_cast<int>(cell.x), static_cast<int>(cell.y));
               Color c(0, 0, 0, 1);
               float sum = 0;
               for (int i = 0; i < layers && i < static_cast<int>(wts.size()); ++i) {
                 const Color& a = t->layers[static_cast<size_t>(i)].colorA;
                 c = Color(c.r + a.r * wts[static_cast<size_t>(i)], c.g + a.g * wts[static_cast<size_t>(i)],
                           c.b + a.b * wts[static_cast<size_t>(i)], 1.0f);
                 sum += wts[static_cast<size_t>(i)];
               }
               return sum > 0 ? Color(c.r / sum, c.g / sum, c.b / sum, 1.0f) : t->layers.front().colorA;
             });
  }
  for (MeshRenderer* r : meshes) {
    const MeshFilter* f = r->object().GetComponent<MeshFilter>();
    const std::shared_ptr<Mesh> mesh = f ? f->CurrentMesh() : nullptr;
    if (!mesh) continue;
    const auto& mats = r->SharedMaterials();
    const std::vector<Color>& vc = mesh->Colors();
    DrawMesh(canvas, view, *mesh, r->transform().LocalToWorldMatrix(),
             [&](int s, uint32_t i0, uint32_t, uint32_t, const Vec3&) {
               const Material* m =
                   mats.empty() ? nullptr : mats[std::min(static_cast<size_t>(s), mats.size() - 1)].get();
               Color c = m ? m->color : Color::White();
               if (m) {
                 const Color& e = m->emissionColor;
                 c = Color(std::min(1.0f, c.r + e.r * 0.3f), std::min(1.0f, c.g + e.g * 0.3f),
                           std::min(1.0f, c.b + e.b * 0.3f), 1.0f);
               }
               if (i0 < vc.size()) c = Mix(c, vc[i0]);
               return c;
             });
  }
  for (size_t i = 0; i < canvas.color.size(); ++i) {
    const Color& c = canvas.color[i];
    out[4 * i] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
    out[4 * i + 1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
    out[4 * i + 2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    out[4 * i + 3] = 255;
  }
  return out;
}

}  // namespace wf
