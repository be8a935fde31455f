// The interface as triangles: every world-space label, then every canvas in sort order, its
// graphics in drawing order, batched by texture. Built on the CPU without GL, so what would
// be drawn can be checked headless; the GL renderer only uploads and draws it.
//
// Shapes and fills are not cut into the geometry: each vertex carries the element's shape
// and fill parameters and the fragment shader applies them (the same rule as
// Image::CoversNormalized), so a radial fill or a ring costs one quad.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vec.h"

namespace wf {

class UiContext;
class Texture;

/// Plain shapes use the glyph atlas too (its white block), so only sprites break a batch.
enum class UiTextureKind : int { White = 0, Sprite = 1, GlyphAtlas = 2 };

struct UiVertex {
  float x, y;          ///< screen pixels, origin bottom-left
  float u, v;          ///< texture coordinates (v = 0 at the texture's top row)
  float r, g, b, a;    ///< colour, straight alpha
  float lx, ly;        ///< position from the element's centre in its own axes, pixels
  float hx, hy;        ///< half size of the element, pixels
  float radius, ring;  ///< corner radius and ring thickness, pixels
  float shape;         ///< ImageShape, or -1 for no shape test (glyphs)
  float fillMethod;    ///< FillMethod, or -1 for no fill
  float fillAmount, fillOrigin, clockwise;
  float coverageTexture;  ///< 1: the texture holds coverage in its red channel (glyphs)
  float nx, ny;           ///< 0..1 across the element's rectangle
};

struct UiBatch {
  UiTextureKind kind = UiTextureKind::White;
  const Texture* texture = nullptr;  ///< for sprites
  uint32_t firstIndex = 0, indexCount = 0;
};

struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiBatch> batches;
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  /// Appends a quad (corners bottom-left, top-left, top-right, bottom-right), merging it into
  /// the last batch when the texture is the same.
  void AddQuad(const UiVertex (&corners)[4], UiTextureKind kind, const Texture* texture);
};

/// Lays out every canvas for `screenPx` and fills `out` with everything to draw.
void BuildUiMesh(UiContext& ui, Vec2 screenPx, UiMesh& out);

}  // namespace wf
