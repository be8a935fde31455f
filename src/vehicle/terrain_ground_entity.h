// A surface record per point of a terrain, chosen by the texture layer that dominates there.
//
// The layer weights are reduced ahead of time, at authoring, to one byte per alpha-map cell
// (CacheDominantTextures, run by the cache_dominant_textures tool); at run time a lookup is
// two divisions and an array read. A position outside the cached grid (before the terrain's
// corner, beyond its far edges, or on a terrain that was never cached) gets DefaultConfig.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math/vec.h"
#include "vehicle/ground_entity.h"

namespace wf {

class Terrain;

/// Texture layer to surface record.
struct TerrainGroundConfig {
  /// Label for the author; no behaviour.
  std::string Caption;
  /// Terrain texture layer, 0..255.
  uint8_t TextureIndex = 0;
  wf::GroundConfig GroundConfig;

  void VisitFields(FieldVisitor& f);
};

class TerrainGroundEntity : public IGroundEntity {
 public:
  /// Record for layers without an entry and for positions outside the cached grid.
  GroundConfig DefaultConfig;
  /// Texture-to-record table; the first entry of a duplicated TextureIndex wins.
  std::vector<TerrainGroundConfig> GroundConfigs;
  /// Dominant texture layer per alpha-map cell, index = width × cell x + cell z.
  std::vector<uint8_t> DominateTextures;
  /// World width of one alpha-map cell along x and z, metres.
  float StepX = 0.0f;
  float StepZ = 0.0f;

  const GroundConfig* GetGroundConfig(const Vec3& position) const override;

  /// Authoring: fills DominateTextures, StepX and StepZ from the terrain on this object.
  /// False (and one error) when the object has no terrain or the terrain has no layers.
  bool CacheDominantTextures();
  /// Dominant layer of a set of weights: the largest, the lowest index on ties, 0 when all
  /// are 0 (or there are none).
  static uint8_t DominantLayer(const float* weights, int count);

  // Found at creation.
  wf::Terrain* Terrain() const { return terrain_.Get(); }
  const Vec3& TerrainPos() const { return terrainPos_; }
  const std::unordered_map<uint8_t, const wf::GroundConfig*>& GroundConfigsDictionary() const {
    return dictionary_;
  }

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;

 private:
  std::unordered_map<uint8_t, const wf::GroundConfig*> dictionary_;
  /// Direct table of dictionary_ for the per-step lookup.
  const wf::GroundConfig* byLayer_[256] = {};
  Ref<wf::Terrain> terrain_;
  Vec3 terrainPos_;
  int width_ = 0;  ///< alpha-map width in cells, at creation
};

}  // namespace wf
