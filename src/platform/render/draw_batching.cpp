/*
 * Decides which draw items can share a draw call and which lights each call gets. Items are
 * reduced to a key of the state they must have in common, sorted or scanned into runs of equal
 * keys, and the runs are split where their lights would not fit one list. A plan holds the item
 * indices in drawing order, and its batches are consecutive spans of that order. Blended items may
 * first be regrouped where they are far away, then planned with their order kept. Shadow drawing
 * has a simpler key and no lights.
 */
#include "platform/render/draw_batching.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "platform/geometry/mesh.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace wf {
namespace {

// Items without a material share one static default, so the reference stays valid after the call.
const Material& MaterialOf(const DrawItem& d) {
  static const Material kDefault;
  return d.material ? *d.material : kDefault;
}

// What must be equal for two items to share one draw call; colour and emission travel with
// each copy.
struct ShadeKey {
  uint64_t mesh = 0;
  int submesh = 0;
  const Texture* texture = nullptr;
  float tiling[4] = {};
  float metallic = 0, smoothness = 0;
  int blend = 0;
  bool unlit = false, doubleSided = false, receiveShadows = true, mirrored = false;

  auto Tie() const {
    // Ordering by mesh id or texture address has no meaning for the picture; it just brings equal
    // keys together.
    return std::tie(mesh, submesh, texture, tiling[0], tiling[1], tiling[2], tiling[3], metallic, smoothness,
                    blend, unlit, doubleSided, receiveShadows, mirrored);
  }
  bool operator<(const ShadeKey& o) const { return Tie() < o.Tie(); }
  bool operator==(const ShadeKey& o) const { return Tie() == o.Tie(); }
};

ShadeKey KeyOf(const DrawItem& d) {
  const Material& m = MaterialOf(d);
  // Metallic and smoothness are taken after the item's own overrides, so two items with the same
  // material can still get different keys.
  const ItemSurface s = SurfaceOf(d);
  ShadeKey k;
  k.mesh = d.mesh ? d.mesh->Id() : 0;
  k.submesh = d.submesh;
  k.texture = m.mainTexture.get();
  k.tiling[0] = m.tiling.x;
  k.tiling[1] = m.tiling.y;
  // The last two slots hold the offset, so a shifted texture also splits a batch.
  k.tiling[2] = m.offset.x;
  k.tiling[3] = m.offset.y;
  k.metallic = s.metallic;
  k.smoothness = s.smoothness;
  k.blend = static_cast<int>(m.blend);
  k.unlit = m.unlit;
  k.doubleSided = m.doubleSided;
  k.receiveShadows = d.receiveShadows;
  k.mirrored = Mirrored(d.model);
  return k;
}

// Adds `more` to the sorted list `into`; false (and `into` untouched) when it would pass `limit`.
bool UniteWithin(std::vector<int>& into, const std::vector<int>& more, int limit) {
  // The union needs both lists sorted, and `more` may come in score order. With a limit of 3, {1,
  // 4} and {4, 2} give {1, 2, 4}; with a limit of 2 the call fails.
  std::vector<int> sorted = more;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> out;
  std::set_union(into.begin(), into.end(), sorted.begin(), sorted.end(), std::back_inserter(out));
  if (static_cast<int>(out.size()) > limit) return false;
  into.swap(out);
  return true;
}

}  // namespace

ItemSurface SurfaceOf(const DrawItem& d) {
  const Material& m = MaterialOf(d);
  ItemSurface s{m.color, m.emissionColor, m.metallic, m.smoothness};
  // The material's value is passed as the fallback for each property of the block.
  if (d.block) {
    s.base = d.block->GetColor(prop::kColor, s.base);
    s.emission = d.block->GetColor(prop::kEmissionColor, s.emission);
    s.metallic = d.block->GetFloat(prop::kMetallic, s.metallic);
    s.smoothness = d.block->GetFloat(prop::kSmoothness, s.smoothness);
  }
  return s;
}

bool Mirrored(const Mat4& m) {
  // Determinant of the upper 3x3 part. A scale of (-1, 1, 1) gives -1 and reverses the triangles'
  // winding; two negative axes cancel out.
  const float det = m.At(0, 0) * (m.At(1, 1) * m.At(2, 2) - m.At(1, 2) * m.At(2, 1)) -
                    m.At(0, 1) * (m.At(1, 0) * m.At(2, 2) - m.At(1, 2) * m.At(2, 0)) +
                    m.At(0, 2) * (m.At(1, 0) * m.At(2, 1) - m.At(1, 1) * m.At(2, 0));
  return det < 0;
}

// Returns indices into the frame's lights, strongest first. `reaching` receives the count before
// the cut to `limit`, which tells the caller whether lights were dropped.
std::vector<int> PickLights(const FrameData& f, const Bounds& box, int limit, int* reaching) {
  struct Pick {
    int index;
    float score;
  };
  std::vector<Pick> picks;
  for (int i = 0; i < static_cast<int>(f.lights.size()); ++i) {
    const LightItem& l = f.lights[i];
    const float sq = box.SqrDistance(l.position);
    // Compares squares to avoid a root; a light exactly at its range is already out.
    if (sq >= l.range * l.range) continue;
    if (l.type == LightType::Spot) {
      // Cull spot lights whose cone misses the box's bounding sphere.
      const Vec3 toC = box.center - l.position;
      const float r = box.extents.Magnitude();
      const float len = toC.Magnitude();
      // With the light inside the sphere the cone always touches it, so there is nothing to test.
      if (len > r) {
        const float along = Vec3::Dot(toC, l.direction.Normalized());
        const float perp = std::sqrt(std::max(0.0f, len * len - along * along));
        const float half = mathf::Clamp(l.spotAngle * 0.5f, 0.0f, 89.0f) * kDeg2Rad;
        // The second test is the signed distance from the sphere's centre to the cone's side. With
        // a half angle of 30 degrees, along 10 and perp 8 it is 6.93 - 5 = 1.93, so a sphere of
        // radius 1.5 is dropped. The first drops spheres wholly behind the light.
        if (along < -r || perp * std::cos(half) - along * std::sin(half) > r) continue;
      }
    }
    const float lum = l.intensity * (l.color.r + l.color.g + l.color.b);
    // Brightness fades with distance relative to the range: divided by 1 at the box, 7.25 at half
    // range and nearly 26 at its end.
    picks.push_back({i, lum / (1.0f + sq / (l.range * l.range) * 25.0f)});
  }
  if (reaching) *reaching = static_cast<int>(picks.size());
  // Stable, so equally scored lights keep the frame's order and the cut falls the same way for the
  // same input.
  std::stable_sort(picks.begin(), picks.end(),
                   [](const Pick& a, const Pick& b) { return a.score > b.score; });
  const int n = std::min<int>(std::max(limit, 0), static_cast<int>(picks.size()));
  std::vector<int> out(n);
  for (int k = 0; k < n; ++k) out[k] = picks[k].index;
  return out;
}

// `items` are indices into the frame's items, while keys, lights and alone are indexed by position
// in `items`. Pass `keepOrder` for blended items: the sort is skipped and only neighbours merge.
BatchPlan PlanBatches(const FrameData& f, const std::vector<uint32_t>& items, int lightLimit,
                      bool keepOrder) {
  BatchPlan plan;
  const size_t n = items.size();
  std::vector<ShadeKey> keys(n);
  std::vector<std::vector<int>> lights(n);
  std::vector<bool> alone(n);
  for (size_t i = 0; i < n; ++i) {
    const DrawItem& d = f.items[items[i]];
    keys[i] = KeyOf(d);
    int reaching = 0;
    const int limit = MaterialOf(d).unlit ? 0 : lightLimit;
    lights[i] = PickLights(f, d.bounds, limit, &reaching);
    // Terrain draws with its own textures; a lit item whose lights were cut keeps its own
    // list (an unlit one takes none).
    alone[i] = d.terrain != nullptr || (limit > 0 && reaching > limit);
  }
  std::vector<size_t> idx(n);
  std::iota(idx.begin(), idx.end(), size_t{0});
  if (!keepOrder)
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

  // A batch's span starts where the order ends at that moment, so its members must be appended
  // together with it.
  auto emit = [&](const std::vector<size_t>& members, std::vector<int> batchLights) {
    DrawBatch b;
    b.first = static_cast<uint32_t>(plan.order.size());
    b.count = static_cast<uint32_t>(members.size());
    for (size_t m : members) plan.order.push_back(items[m]);
    // The order of the lights decides nothing once every one of them is applied.
    b.lights = std::move(batchLights);
    plan.batches.push_back(std::move(b));
  };

  for (size_t run = 0; run < n;) {
    size_t end = run + 1;
    while (end < n && keys[idx[end]] == keys[idx[run]]) ++end;
    // Within a run of equal keys, gather copies greedily while their lights fit one list;
    // blended runs merge neighbours only, so their back-to-front order holds.
    std::vector<bool> taken(end - run);
    // The first item left seeds a batch and later ones join if they fit. With a limit of 4 and
    // lights {0, 1}, {2, 3}, {4}, {1, 2}, the first, second and fourth share {0, 1, 2, 3}, and the
    // third seeds the next batch.
    for (size_t s = run; s < end; ++s) {
      if (taken[s - run]) continue;
      taken[s - run] = true;
      std::vector<size_t> members{idx[s]};
      std::vector<int> united = lights[idx[s]];
      if (alone[idx[s]]) {
        emit(members, united);
        continue;
      }
      // Picked lights come by score, but the union needs them by index.
      std::sort(united.begin(), united.end());
      for (size_t t = s + 1; t < end; ++t) {
        if (taken[t - run] || alone[idx[t]]) {
          if (keepOrder) break;
          continue;
        }
        if (UniteWithin(united, lights[idx[t]], lightLimit)) {
          taken[t - run] = true;
          members.push_back(idx[t]);
        } else if (keepOrder) {
          break;
        }
      }
      emit(members, united);
    }
    run = end;
  }
  return plan;
}

// Reorders stretches of far items that look alike so that equal meshes become neighbours, which an
// order-keeping plan can then merge. `far` runs parallel to `order` by position and needs an entry
// for each; it still matches afterwards, since items move only within a stretch that is all far.
void GroupFarBlended(const FrameData& f, std::vector<uint32_t>& order, const std::vector<bool>& far) {
  auto look = [&](uint32_t i) {
    const DrawItem& d = f.items[i];
    ShadeKey k = KeyOf(d);
    // Mesh, submesh and mirroring are cleared because they may differ within a stretch. Colour and
    // emission are compared, as swapping differently coloured blended items would change the
    // picture.
    k.mesh = 0;
    k.submesh = 0;
    k.mirrored = false;
    const ItemSurface s = SurfaceOf(d);
    return std::make_tuple(k, s.base.r, s.base.g, s.base.b, s.base.a, s.emission.r, s.emission.g,
                           s.emission.b);
  };
  for (size_t run = 0; run < order.size();) {
    size_t end = run + 1;
    if (far[run] && !f.items[order[run]].terrain)
      while (end < order.size() && far[end] && look(order[end]) == look(order[run])) ++end;
    // The full key, mesh included, sorts here; the stable sort keeps the given order among equal
    // copies.
    if (end - run > 1)
      std::stable_sort(order.begin() + run, order.begin() + end,
                       [&](uint32_t a, uint32_t b) { return KeyOf(f.items[a]) < KeyOf(f.items[b]); });
    run = end;
  }
}

BatchPlan PlanShadowBatches(const FrameData& f, const std::vector<uint32_t>& items) {
  BatchPlan plan;
  plan.order = items;
  // Colour, texture and lights are left out, so items with different materials can share a shadow
  // batch if mesh, submesh and sidedness match.
  auto key = [&](uint32_t i) {
    const DrawItem& d = f.items[i];
    const Mesh* mesh = ShadowMeshOf(d);
    return std::make_tuple(mesh ? mesh->Id() : 0, d.submesh, MaterialOf(d).doubleSided);
  };
  std::stable_sort(plan.order.begin(), plan.order.end(),
                   [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  for (uint32_t i = 0; i < plan.order.size();) {
    uint32_t j = i + 1;
    while (j < plan.order.size() && key(plan.order[j]) == key(plan.order[i])) ++j;
    // Sorting made equal keys adjacent, so each batch is one span with an empty light list.
    plan.batches.push_back({i, j - i, {}});
    i = j;
  }
  return plan;
}

}  // namespace wf
