// What the RenderSystem hands a backend each frame: plain data, no scene types, no GL.
// Internal to the render module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/mat4.h"
#include "platform/render/environment.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"

namespace wf {

class Mesh;
class Material;
class MaterialPropertyBlock;
class Texture;

struct TerrainDrawData {
  const Texture* control = nullptr;  ///< RGBA weights of layers 0..3
  const Texture* layers[4] = {};
  Vec2 layerTiling[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
};

struct DrawItem {
  const Mesh* mesh = nullptr;  ///< what the view being drawn draws: `fullMesh` or `farMesh`
  const Mesh* fullMesh = nullptr;
  const Mesh* farMesh = nullptr;     ///< cheaper shape for far views, or nullptr
  const Mesh* shadowMesh = nullptr;  ///< what casts the shadow when not `mesh`, or nullptr
  int submesh = 0;
  const Material* material = nullptr;
  const MaterialPropertyBlock* block = nullptr;
  const TerrainDrawData* terrain = nullptr;
  Mat4 model;
  Bounds bounds;
  int layer = 0;
  bool castShadows = true;
  bool receiveShadows = true;
};

struct LightItem {
  LightType type = LightType::Point;
  Vec3 position;
  Vec3 direction{0, 0, 1};
  Color color = Color::White();
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
  float innerSpotRatio = 0.7f;
  bool shadows = false;
};

struct SpriteVertex {
  Vec3 position;
  Vec2 uv;  ///< -1..1 across a sprite; ribbons: x along, y -1..1 across
  Color color;
};

/// What a sprite batch draws; the sprite shader's uShape takes these values.
enum class SpriteShape { Round = 0, Ribbon = 1 };  ///< soft round sprites; ribbons (trails)

struct SpriteBatch {
  /// Transparent (alpha) or Additive.
  BlendMode blend = BlendMode::Transparent;
  SpriteShape shape = SpriteShape::Round;
  uint32_t first = 0, count = 0;  ///< vertices (triangles: count / 3)
  float sortDistance = 0;
};

struct FrameData {
  std::vector<DrawItem> items;
  std::vector<LightItem> lights;
  EnvironmentSettings env;
  QualityLevel quality;
  bool hasSun = false;
  LightItem sun;
};

struct ViewData {
  Mat4 view, proj;
  Vec3 position, forward;
  float nearClip = 0.3f, farClip = 1000, fov = 60, aspect = 1;
  int x = 0, y = 0, width = 1, height = 1;
  int clear = 0;  ///< CameraClear
  Color background;
  uint32_t cullingMask = 0xffffffffu;
  std::vector<uint32_t> visibleItems;  ///< indexes into FrameData::items
  std::vector<SpriteVertex> sprites;
  std::vector<SpriteBatch> batches;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void BeginFrame(int width, int height) = 0;
  virtual void DrawView(const FrameData& frame, const ViewData& view) = 0;
  virtual void DrawOverlay(OverlayDrawer* drawer, int width, int height) = 0;
  virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
  virtual void EndFrame() = 0;
  /// What draws: the GL renderer and version strings, or "none" for the null backend.
  virtual std::string Describe() const { return "none"; }
  RenderStats stats;
};

std::unique_ptr<RenderBackend> CreateNullBackend();
/// Needs a current GL context (see Window); nullptr when shaders fail to build.
std::unique_ptr<RenderBackend> CreateGlBackend(bool gles);

}  // namespace wf
