/*
 * Resolves a world position to a surface record through a precomputed grid of texture layers.
 * CacheDominantTextures fills the grid and its cell steps, and VisitFields carries them as fields.
 * Awake turns GroundConfigs into a table of pointers indexed by layer, and GetGroundConfig goes
 * from position to cell to layer to record. Awake has to run after the fields are loaded, and
 * GroundConfigs must not be resized afterwards, since the table points into its elements.
 */
#include "vehicle/terrain_ground_entity.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/render/terrain.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void TerrainGroundConfig::VisitFields(FieldVisitor& f) {
  f("Caption", Caption);
  int index = TextureIndex;
  f("TextureIndex", index);
  // Clamped before narrowing, because a bare cast would wrap: 256 would become layer 0 and -1
  // layer 255.
  TextureIndex = static_cast<uint8_t>(index < 0 ? 0 : (index > 255 ? 255 : index));
  f("GroundConfig", GroundConfig);
}

void TerrainGroundEntity::VisitFields(FieldVisitor& f) {
  f("DefaultConfig", DefaultConfig);
  f("GroundConfigs", GroundConfigs);
  // Stored as a list of numbers 0..255 (one per alpha-map cell).
  std::vector<int> cells(DominateTextures.begin(), DominateTextures.end());
  f("DominateTextures", cells);
  DominateTextures.resize(cells.size());
  for (size_t i = 0; i < cells.size(); ++i)
    DominateTextures[i] = static_cast<uint8_t>(cells[i] < 0 ? 0 : (cells[i] > 255 ? 255 : cells[i]));
  f("StepX", StepX);
  f("StepZ", StepZ);
}

void TerrainGroundEntity::Awake() {
  dictionary_.clear();
  for (auto& p : byLayer_) p = nullptr;
  for (const TerrainGroundConfig& entry : GroundConfigs) {
    if (dictionary_.count(entry.TextureIndex)) {
      log::Error("[TerrainGroundDetection.GroundConfigs] The value [{0}] is already in the dictionary",
                 static_cast<int>(entry.TextureIndex));
      continue;
    }
    dictionary_[entry.TextureIndex] = &entry.GroundConfig;
    byLayer_[entry.TextureIndex] = &entry.GroundConfig;
  }
  terrain_ = GetComponent<wf::Terrain>();
  width_ = terrain_ ? terrain_->AlphamapResolution() : 0;
  terrainPos_ = transform().Position();
}

const GroundConfig* TerrainGroundEntity::GetGroundConfig(const Vec3& position) const {
  // Guard: the grid must be filled for this terrain and the point must lie on it.
  const size_t w = width_ > 0 ? static_cast<size_t>(width_) : 0;
  if (w == 0 || !(StepX > 0.0f) || !(StepZ > 0.0f) || DominateTextures.size() != w * w) return &DefaultConfig;
  const float fx = (position.x - terrainPos_.x) / StepX;
  const float fz = (position.z - terrainPos_.z) / StepZ;
  // Written as negated comparisons so that NaN is rejected too, before the integer casts below.
  if (!(fx >= 0.0f) || !(fz >= 0.0f) || fx >= static_cast<float>(w) || fz >= static_cast<float>(w))
    return &DefaultConfig;
  const size_t cx = static_cast<size_t>(fx), cz = static_cast<size_t>(fz);
  // Cell x is the major index, matching the write in CacheDominantTextures: with w = 512, cell (2,
  // 3) reads entry 1027.
  const GroundConfig* c = byLayer_[DominateTextures[w * cx + cz]];
  return c ? c : &DefaultConfig;
}

uint8_t TerrainGroundEntity::DominantLayer(const float* weights, int count) {
  int best = 0;
  float bestWeight = count > 0 ? weights[0] : 0.0f;
  // Stops at 256 layers so that the winner fits the returned byte. The strict comparison keeps the
  // earlier layer: weights 0.2, 0.5, 0.5 give 1.
  for (int i = 1; i < count && i < 256; ++i)
    if (weights[i] > bestWeight) {
      best = i;
      bestWeight = weights[i];
    }
  return static_cast<uint8_t>(bestWeight > 0.0f ? best : 0);
}

bool TerrainGroundEntity::CacheDominantTextures() {
  // Looked up afresh, since terrain_ is set only by Awake.
  wf::Terrain* t = GetComponent<wf::Terrain>();
  if (!t) {
    log::Error("[{0}.CacheDominantTextures] Without Terrain", object().Name());
    return false;
  }
  const int res = t->AlphamapResolution();
  const int layers = t->AlphamapLayers();
  // Both failure returns come before the first write, so a failed run keeps the earlier grid and
  // steps.
  if (res <= 0 || layers <= 0) {
    log::Error("[{0}.CacheDominantTextures] The terrain has no texture layers", object().Name());
    return false;
  }
  if (layers > 256)
    log::Warning("[{0}.CacheDominantTextures] Only the first 256 of {1} layers are used", object().Name(),
                 layers);
  StepX = t->Size().x / static_cast<float>(res);
  StepZ = t->Size().z / static_cast<float>(res);
  const size_t n = static_cast<size_t>(res);
  DominateTextures.assign(n * n, 0);
  for (int x = 0; x < res; ++x)
    for (int z = 0; z < res; ++z) {
      const std::vector<float> w = t->GetAlphamap(x, z);
      DominateTextures[n * static_cast<size_t>(x) + static_cast<size_t>(z)] =
          DominantLayer(w.data(), static_cast<int>(w.size()));
    }
  log::Info("Dominant textures cached");
  return true;
}

}  // namespace wf
