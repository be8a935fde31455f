// Terrain: a height field over a rectangle whose corner is the object's position, extending
// along +x and +z, with per-cell layer weights (alpha maps) blending up to four texture
// layers. Physics builds its height-field collider from Resolution(), Heights() and Size().
#pragma once

#include <memory>
#include <vector>

#include "platform/geometry/height_field.h"
#include "platform/math/color.h"
#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class Mesh;
class Texture;

struct TerrainLayer {
  Color colorA{0.3f, 0.45f, 0.2f};
  Color colorB{0.22f, 0.33f, 0.15f};
  float tiling = 8.0f;  ///< texture repeats across the terrain
  float noiseScale = 8.0f;
  void VisitFields(FieldVisitor& f);
};

class Terrain : public Component, public HeightFieldSource {
 public:
  /// Width (x), maximum height (y) and length (z), metres.
  Vec3 size{200, 10, 200};
  int heightmapResolution = 65;
  /// Heights 0..1 (times size.y), row-major: index = z * resolution + x. Empty: generated
  /// from the noise settings below.
  std::vector<float> heights;
  float noiseAmplitude = 0.0f;  ///< 0..1 share of size.y
  float noiseScale = 4.0f;      ///< hills across the terrain
  int alphamapResolution = 64;
  std::vector<TerrainLayer> layers;
  /// Layer weights, index = (z * alphamapResolution + x) * layers + layer. Empty: painted
  /// from height and slope (layer 0 flat, 1 steep, 2 high).
  std::vector<float> alphamaps;

  // Height field.
  int HeightmapResolution() const { return heightmapResolution; }
  const std::vector<float>& Heights() const { return heights; }
  const Vec3& Size() const { return size; }
  /// Height above the terrain's origin at a world point (bilinear), metres.
  float SampleHeight(const Vec3& world) const;
  /// Surface normal at a world point.
  Vec3 NormalAt(const Vec3& world) const;
  void SetHeights(std::vector<float> h);
  /// The grid physics builds from: false until it holds resolution² heights.
  bool HeightField(HeightFieldView& out) const override;

  // Alpha maps (square).
  int AlphamapResolution() const { return alphamapResolution; }
  int AlphamapLayers() const { return static_cast<int>(layers.size()); }
  /// Layer weights of one cell (clamped into the map).
  std::vector<float> GetAlphamap(int x, int z) const;
  void SetAlphamap(int x, int z, const std::vector<float>& weights);
  /// Alpha-map coordinates (fractional cells) of a world point.
  Vec2 WorldToAlphamap(const Vec3& world) const;
  /// World position (at the terrain surface) of a cell's centre.
  Vec3 AlphamapToWorld(int x, int z) const;
  /// World size of one alpha-map cell along x and z.
  Vec2 AlphamapCellSize() const;

  /// Rebuilds the draw mesh and splat textures after changes.
  void Rebuild();
  const Mesh* DrawMesh() const { return mesh_.get(); }
  const Texture* Control() const { return control_.get(); }
  const Texture* LayerTexture(int i) const;

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  float HeightAtGrid(float gx, float gz) const;
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Texture> control_;
  std::vector<std::shared_ptr<Texture>> layerTextures_;
  bool dirty_ = true;
};

}  // namespace wf
