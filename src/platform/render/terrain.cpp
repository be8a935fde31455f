/*
 * Keeps a grid of heights and a grid of layer weights, answers height and normal queries from
 * them, and turns them into a mesh, a control texture and one noise texture per layer. Awake
 * settles the resolutions, fills in grids of the wrong size and then calls Rebuild. The order
 * matters, since painting weights samples the finished heights. Later edits through SetHeights or
 * SetAlphamap change only the grids; what is drawn follows at the next Rebuild.
 */
#include "platform/render/terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/mesh.h"
#include "platform/math/noise.h"
#include "platform/render/render_world.h"
#include "platform/render/texture.h"
#include "platform/scene/fields.h"
#include "platform/scene/transform.h"

namespace wf {

void TerrainLayer::VisitFields(FieldVisitor& f) {
  f("ColorA", colorA);
  f("ColorB", colorB);
  f("Tiling", tiling);
  f("NoiseScale", noiseScale);
}

void Terrain::VisitFields(FieldVisitor& f) {
  f("Size", size);
  f("HeightmapResolution", heightmapResolution);
  f("Heights", heights);
  f("NoiseAmplitude", noiseAmplitude);
  f("NoiseScale", noiseScale);
  f("AlphamapResolution", alphamapResolution);
  f("Layers", layers);
  f("Alphamaps", alphamaps);
  dirty_ = true;
}

void Terrain::Awake() {
  // At least 2 samples a side, because grid spacing is computed by dividing by resolution - 1.
  heightmapResolution = std::clamp(heightmapResolution, 2, 1025);
  alphamapResolution = std::clamp(alphamapResolution, 1, 1024);
  const size_t n = static_cast<size_t>(heightmapResolution) * heightmapResolution;
  if (heights.size() != n) {
    // Authored heights of the wrong size are replaced by the noise description.
    heights.assign(n, 0.0f);
    if (noiseAmplitude > 0)
      for (int z = 0; z < heightmapResolution; ++z)
        for (int x = 0; x < heightmapResolution; ++x) {
          // The noise coordinates run from 0 to noiseScale edge to edge, so resolution changes the
          // detail and not the layout of the hills. At scale 4 and resolution 65, x = 32 gives u =
          // 2.
          const float u = float(x) / (heightmapResolution - 1) * noiseScale;
          const float v = float(z) / (heightmapResolution - 1) * noiseScale;
          // The two shares add up to 1; the second sample is 2.3 times finer and shifted, which
          // adds smaller bumps to the broad shape.
          const float h = PerlinNoise(u, v) * 0.7f + PerlinNoise(u * 2.3f + 5, v * 2.3f + 5) * 0.3f;
          heights[z * heightmapResolution + x] = mathf::Clamp01(h) * noiseAmplitude;
        }
  }
  // One default layer at least, so that every cell has a layer 0 to carry its weight.
  if (layers.empty()) layers.push_back({});
  const size_t na = static_cast<size_t>(alphamapResolution) * alphamapResolution * layers.size();
  if (alphamaps.size() != na) {
    alphamaps.assign(na, 0.0f);
    const int L = static_cast<int>(layers.size());
    for (int z = 0; z < alphamapResolution; ++z)
      for (int x = 0; x < alphamapResolution; ++x) {
        const Vec3 w = AlphamapToWorld(x, z) - transform().Position();
        const Vec3 n = NormalAt(w + transform().Position());
        const float h = size.y > 0 ? w.y / size.y : 0;
        float wt[3] = {1, 0, 0};
        // Steepness: flat ground (n.y = 1) gives 0, n.y = 0.9 gives 0.6, and from about 0.83 down
        // the weight is full.
        if (L > 1) wt[1] = mathf::Clamp01((1.0f - n.y) * 6.0f);
        // Height: starts at half of size.y and is full at three quarters. Layer 0 then takes
        // whatever the other two leave.
        if (L > 2) wt[2] = mathf::Clamp01((h - 0.5f) * 4.0f);
        wt[0] = std::max(0.0f, 1.0f - wt[1] - wt[2]);
        // Steep and high ground can ask for more than all of the cell: share it out.
        const float sum = wt[0] + wt[1] + wt[2];
        // The sum cannot be 0, as layer 0 fills up any shortfall. Steep and high both at 1 give a
        // sum of 2 and half the cell each. Layers past the third stay at 0.
        for (int l = 0; l < std::min(L, 3); ++l)
          alphamaps[(z * alphamapResolution + x) * L + l] = wt[l] / sum;
      }
  }
  Rebuild();
}

void Terrain::OnEnable() { ListAdd(WorldOf(engine()).terrains, this); }
void Terrain::OnDisable() { ListRemove(WorldOf(engine()).terrains, this); }

bool Terrain::HeightField(HeightFieldView& out) const {
  const int r = HeightmapResolution();
  if (r < 2 || static_cast<int>(heights.size()) < r * r) return false;
  out.samplesX = out.samplesZ = r;
  // A pointer to the terrain's own vector, not a copy: the view must not outlive the terrain.
  out.heights = &heights;
  out.size = size;
  return true;
}

void Terrain::SetHeights(std::vector<float> h) {
  // A grid of any other length is ignored and the old heights stay.
  if (h.size() != static_cast<size_t>(heightmapResolution) * heightmapResolution) return;
  heights = std::move(h);
  dirty_ = true;
}

float Terrain::HeightAtGrid(float gx, float gz) const {
  const int r = heightmapResolution;
  if (heights.empty() || r < 2) return 0;
  gx = mathf::Clamp(gx, 0.0f, float(r - 1));
  gz = mathf::Clamp(gz, 0.0f, float(r - 1));
  // The cell index stops at r - 2 so that its +1 neighbour exists. On the last sample of a 65
  // grid, gx = 64 gives x0 = 63 and fx = 1, which reads sample 64 exactly.
  const int x0 = std::min(int(gx), r - 2), z0 = std::min(int(gz), r - 2);
  const float fx = gx - x0, fz = gz - z0;
  auto h = [&](int x, int z) { return heights[z * r + x]; };
  const float a = mathf::LerpUnclamped(h(x0, z0), h(x0 + 1, z0), fx);
  const float b = mathf::LerpUnclamped(h(x0, z0 + 1), h(x0 + 1, z0 + 1), fx);
  return mathf::LerpUnclamped(a, b, fz) * size.y;
}

float Terrain::SampleHeight(const Vec3& world) const {
  const Vec3 o = transform().Position();
  // Only the object's position counts here, not its rotation or scale. With size 200 and 65
  // samples, a point 100 m from the corner lands on grid 32.
  const float gx = (world.x - o.x) / size.x * (heightmapResolution - 1);
  const float gz = (world.z - o.z) / size.z * (heightmapResolution - 1);
  return HeightAtGrid(gx, gz);
}

Vec3 Terrain::NormalAt(const Vec3& world) const {
  const float dx = size.x / (heightmapResolution - 1), dz = size.z / (heightmapResolution - 1);
  // Central differences, one-sided at the edges: heights beyond the edge are clamped, so a
  // sample taken there would halve the slope of the border cells.
  const Vec3 o = transform().Position();
  const float lx = world.x - o.x, lz = world.z - o.z;
  const float x0 = mathf::Clamp(lx - dx, 0.0f, size.x), x1 = mathf::Clamp(lx + dx, 0.0f, size.x);
  const float z0 = mathf::Clamp(lz - dz, 0.0f, size.z), z1 = mathf::Clamp(lz + dz, 0.0f, size.z);
  auto at = [&](float x, float z) { return SampleHeight({o.x + x, 0, o.z + z}); };
  // Dividing by the clamped distance keeps border slopes right. More than one cell outside the
  // terrain both samples fall on the same edge, and the slope is taken as 0.
  const float sx = x1 > x0 ? (at(x1, lz) - at(x0, lz)) / (x1 - x0) : 0.0f;
  const float sz = z1 > z0 ? (at(lx, z1) - at(lx, z0)) / (z1 - z0) : 0.0f;
  // For a surface y = h(x, z) this vector is perpendicular to both slopes; a rise of 1 along x
  // gives about (-0.71, 0.71, 0).
  return Vec3{-sx, 1.0f, -sz}.Normalized();
}

std::vector<float> Terrain::GetAlphamap(int x, int z) const {
  const int L = AlphamapLayers(), r = alphamapResolution;
  std::vector<float> w(L, 0.0f);
  // When the weights do not match the map's dimensions, the caller gets one zero per layer.
  if (alphamaps.size() != static_cast<size_t>(r) * r * L) return w;
  x = std::clamp(x, 0, r - 1);
  z = std::clamp(z, 0, r - 1);
  for (int l = 0; l < L; ++l) w[l] = alphamaps[(z * r + x) * L + l];
  return w;
}

void Terrain::SetAlphamap(int x, int z, const std::vector<float>& weights) {
  const int L = AlphamapLayers(), r = alphamapResolution;
  // Unlike GetAlphamap, a cell outside the map is not clamped but ignored, so a brush running over
  // the edge does not smear into border cells.
  if (x < 0 || z < 0 || x >= r || z >= r || alphamaps.size() != static_cast<size_t>(r) * r * L) return;
  // A short list leaves the remaining layers as they were, extra entries are dropped, and nothing
  // is normalised.
  for (int l = 0; l < L && l < static_cast<int>(weights.size()); ++l)
    alphamaps[(z * r + x) * L + l] = weights[l];
  dirty_ = true;
}

Vec2 Terrain::AlphamapCellSize() const { return {size.x / alphamapResolution, size.z / alphamapResolution}; }

Vec2 Terrain::WorldToAlphamap(const Vec3& world) const {
  const Vec3 o = transform().Position();
  // Cell i covers i to i + 1, so its centre is at i + 0.5, the offset AlphamapToWorld uses.
  return {(world.x - o.x) / size.x * alphamapResolution, (world.z - o.z) / size.z * alphamapResolution};
}

Vec3 Terrain::AlphamapToWorld(int x, int z) const {
  const Vec3 o = transform().Position();
  Vec3 p{o.x + (x + 0.5f) * size.x / alphamapResolution, 0, o.z + (z + 0.5f) * size.z / alphamapResolution};
  // SampleHeight reads only x and z and measures from the terrain's origin, hence the unset y
  // above and the o.y added here.
  p.y = o.y + SampleHeight(p);
  return p;
}

const Texture* Terrain::LayerTexture(int i) const {
  return i >= 0 && i < static_cast<int>(layerTextures_.size()) ? layerTextures_[i].get() : nullptr;
}

// Indexes both grids directly: heights must be empty or hold r * r values, and alphamaps one value
// per cell and layer, as Awake arranges.
void Terrain::Rebuild() {
  const int r = heightmapResolution;
  std::vector<Vec3> v(static_cast<size_t>(r) * r);
  std::vector<Vec2> uv(v.size());
  std::vector<Vec3> n(v.size());
  const Vec3 o = transform().Position();
  for (int z = 0; z < r; ++z)
    for (int x = 0; x < r; ++x) {
      const float fx = float(x) / (r - 1), fz = float(z) / (r - 1);
      const size_t i = static_cast<size_t>(z) * r + x;
      v[i] = {fx * size.x, heights.empty() ? 0 : heights[i] * size.y, fz * size.z};
      uv[i] = {fx, fz};
      // Vertices are local to the corner, while NormalAt expects a world point.
      n[i] = NormalAt(o + v[i]);
    }
  std::vector<uint32_t> idx;
  idx.reserve(static_cast<size_t>(r - 1) * (r - 1) * 6);
  for (int z = 0; z + 1 < r; ++z)
    for (int x = 0; x + 1 < r; ++x) {
      // Two triangles per cell, wound so that their edge cross products point up. In a 65 grid the
      // first cell has bl 0, tl 65, tr 66, br 1.
      const uint32_t bl = z * r + x, tl = bl + r, tr = tl + 1, br = bl + 1;
      idx.insert(idx.end(), {bl, tl, tr, bl, tr, br});
    }
  // Mesh and textures are made once and refilled later, so pointers from DrawMesh and Control stay
  // valid across rebuilds.
  if (!mesh_) mesh_ = std::make_shared<Mesh>();
  mesh_->SetName("Terrain");
  mesh_->SetVertices(std::move(v));
  mesh_->SetNormals(std::move(n));
  mesh_->SetUV(std::move(uv));
  mesh_->SetIndices(std::move(idx), 0);
  mesh_->RecalculateBounds();

  // Control texture: weights of the first four layers as RGBA.
  const int ar = alphamapResolution, L = AlphamapLayers();
  // Channels without a layer stay 0. Adding 0.5 rounds to the nearest byte: a weight of 0.5
  // becomes 128.
  std::vector<uint8_t> px(static_cast<size_t>(ar) * ar * 4, 0);
  for (int z = 0; z < ar; ++z)
    for (int x = 0; x < ar; ++x)
      for (int l = 0; l < std::min(L, 4); ++l)
        px[(static_cast<size_t>(z) * ar + x) * 4 + l] =
            static_cast<uint8_t>(mathf::Clamp01(alphamaps[(z * ar + x) * L + l]) * 255.0f + 0.5f);
  if (!control_) control_ = std::make_shared<Texture>();
  control_->SetPixels(ar, ar, std::move(px));
  layerTextures_.resize(layers.size());
  for (size_t l = 0; l < layers.size(); ++l) {
    if (!layerTextures_[l]) layerTextures_[l] = std::make_shared<Texture>();
    Texture& t = *layerTextures_[l];
    t.generator = "noise";
    t.colorA = layers[l].colorA;
    t.colorB = layers[l].colorB;
    t.scale = layers[l].noiseScale;
    // The index gives each layer its own seed, so layers with equal settings still differ in seed.
    t.seed = static_cast<int>(l) + 3;
    t.size = 128;
    t.Generate();
  }
  dirty_ = false;
}

}  // namespace wf
