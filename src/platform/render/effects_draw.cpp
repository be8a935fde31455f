/*
 * Turns terrains, particle systems and trails into data the backend can draw. AddEffectsGeometry
 * works on the frame and appends a draw item for each terrain that has a mesh. BuildEffectSprites
 * works on one view, since its quads depend on the camera's place and layer mask: it builds each
 * system or trail into its own vertex list, sorts the lists far to near, then copies them into the
 * view's single vertex array. Terrain items point into storage that the next AddEffectsGeometry
 * call on the same thread overwrites, so the frame must be drawn before that.
 */
#include "platform/render/effects_draw.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_world.h"
#include "platform/render/terrain.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {
namespace {

// Splits the corners into triangles 0,1,2 and 0,2,3, so they must run around the quad's edge; six
// unindexed vertices go out.
void Quad(std::vector<SpriteVertex>& out, const Vec3 c[4], const Vec2 uv[4], const Color col[4]) {
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) out.push_back({c[i], uv[i], col[i]});
}

}  // namespace

void AddEffectsGeometry(Engine& engine, FrameData& frame) {
  static thread_local std::vector<TerrainDrawData> terrainData;
  RenderWorld& w = WorldOf(engine);
  // Sized once before the loop: the items keep pointers into this vector, and growing it later
  // would leave them dangling.
  terrainData.assign(w.terrains.size(), {});
  for (size_t i = 0; i < w.terrains.size(); ++i) {
    const Terrain* t = w.terrains[i];
    if (!t->DrawMesh()) continue;
    TerrainDrawData& td = terrainData[i];
    td.control = t->Control();
    for (int l = 0; l < 4; ++l) {
      // Slots past the last layer repeat that layer's texture with tiling 1: with two layers,
      // slots 2 and 3 both take layer 1.
      td.layers[l] = t->LayerTexture(std::min(l, t->AlphamapLayers() - 1));
      const float tile = l < t->AlphamapLayers() ? t->layers[l].tiling : 1.0f;
      td.layerTiling[l] = {tile, tile};
    }
    DrawItem d;
    d.mesh = t->DrawMesh();
    d.terrain = &td;
    d.model = Mat4::Translate(t->transform().Position());
    d.bounds = d.model.TransformBounds(d.mesh->GetBounds());
    d.layer = t->object().Layer();
    d.castShadows = true;
    frame.items.push_back(d);
  }
}

void BuildEffectSprites(Engine& engine, const FrameData&, ViewData& v) {
  RenderWorld& w = WorldOf(engine);
  const Mat4 inv = v.view.Inverse();
  const Vec3 right = inv.MultiplyVector({1, 0, 0}).Normalized();
  const Vec3 up = inv.MultiplyVector({0, 1, 0}).Normalized();
  // Vertices wait here per source, because their place in the view's array is known only after the
  // sort.
  struct Pending {
    SpriteBatch batch;
    std::vector<SpriteVertex> verts;
  };
  std::vector<Pending> pending;

  for (ParticleSystem* ps : w.particles) {
    if (ps->Particles().empty() || !((v.cullingMask >> (ps->object().Layer() & 31)) & 1u)) continue;
    Pending p;
    p.batch.blend = ps->blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Transparent;
    p.batch.shape = SpriteShape::Round;
    // Back to front inside the system.
    std::vector<std::pair<float, const Particle*>> order;
    for (const Particle& q : ps->Particles())
      order.push_back({(ps->WorldPosition(q) - v.position).SqrMagnitude(), &q});
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const Vec2 uv[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& [d, q] : order) {
      const Vec3 c = ps->WorldPosition(*q);
      const float s = ps->CurrentSize(*q) * 0.5f;
      const Color col = ps->CurrentColor(*q);
      if (col.a <= 0.002f || s <= 0) continue;
      const Vec3 corners[4] = {c - right * s - up * s, c - right * s + up * s, c + right * s + up * s,
                               c + right * s - up * s};
      const Color cols[4] = {col, col, col, col};
      Quad(p.verts, corners, uv, cols);
    }
    p.batch.sortDistance = (ps->transform().Position() - v.position).Magnitude();
    pending.push_back(std::move(p));
  }

  const float now = engine.GetTime().Now();
  for (TrailRenderer* tr : w.trails) {
    const auto& pts = tr->Points();
    if (pts.size() < 2 || !((v.cullingMask >> (tr->object().Layer() & 31)) & 1u)) continue;
    Pending p;
    p.batch.blend = tr->blend == BlendMode::Additive ? BlendMode::Additive : BlendMode::Transparent;
    p.batch.shape = SpriteShape::Ribbon;
    // Takes the direction from the points before and after, or one-sided at the ends. Segments
    // that meet at a point get the same side vector, so the ribbon has no gap at its bends.
    auto side = [&](size_t i) {
      const Vec3 dir =
          (pts[std::min(i + 1, pts.size() - 1)].position - pts[i ? i - 1 : 0].position).Normalized();
      Vec3 s = tr->alignment == TrailAlignment::Ground ? Vec3::Cross(Vec3::Up(), dir)
                                                       : Vec3::Cross(pts[i].position - v.position, dir);
      return s.Normalized();
    };
    auto colorAt = [&](const TrailRenderer::Point& q, float& width) {
      // Age runs from 0 at birth to 1 at the trail's lifetime: a point born 0.5 s ago in a 2 s
      // trail has 0.25, so a width going from 1 to 0 is 0.75 there. A lifetime of zero gives the
      // end look at once.
      const float age = tr->time > 0 ? mathf::Clamp01((now - q.born) / tr->time) : 1.0f;
      width = mathf::Lerp(tr->startWidth, tr->endWidth, age);
      return Color::Lerp(tr->startColor, tr->endColor, age);
    };
    // Ground trails sit a hair above the surface to avoid fighting with it.
    const Vec3 lift = tr->alignment == TrailAlignment::Ground ? Vec3{0, 0.01f, 0} : Vec3{};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      float w0, w1;
      const Color c0 = colorAt(pts[i], w0), c1 = colorAt(pts[i + 1], w1);
      const Vec3 s0 = side(i) * (w0 * 0.5f), s1 = side(i + 1) * (w1 * 0.5f);
      const Vec3 a = pts[i].position + lift, b = pts[i + 1].position + lift;
      const Vec3 corners[4] = {a - s0, b - s1, b + s1, a + s0};
      const Vec2 uv[4] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}};
      const Color cols[4] = {c0, c1, c1, c0};
      Quad(p.verts, corners, uv, cols);
    }
    // The offset goes on every trail, whatever its alignment: one 5 units away sorts at 10005,
    // ahead of a particle system at 50.
    p.batch.sortDistance = (pts.back().position - v.position).Magnitude() + 1e4f;  // ground marks first
    pending.push_back(std::move(p));
  }
  std::sort(pending.begin(), pending.end(),
            [](const Pending& a, const Pending& b) { return a.batch.sortDistance > b.batch.sortDistance; });
  for (Pending& p : pending) {
    if (p.verts.empty()) continue;
    // Batches are laid end to end in draw order, which lets the backend join neighbours of equal
    // blend and shape into one draw.
    p.batch.first = static_cast<uint32_t>(v.sprites.size());
    p.batch.count = static_cast<uint32_t>(p.verts.size());
    v.sprites.insert(v.sprites.end(), p.verts.begin(), p.verts.end());
    v.batches.push_back(p.batch);
  }
}

}  // namespace wf
