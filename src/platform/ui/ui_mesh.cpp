/*
 * Turns the interface into one list of coloured, textured quads in screen pixels, in paint order.
 * World labels go in first, so canvases cover them; then each root canvas is laid out and its
 * images and texts are added in the order it collects them. Images and glyphs all pass through
 * AddQuad, which joins neighbours with the same texture into one batch.
 */
#include "platform/ui/ui_mesh.h"

#include <cmath>

#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/world_text.h"

namespace wf {

// Takes the corners in order around the quad and splits it along the diagonal from 0 to 2. Only
// the last batch can grow, which keeps paint order: textures A, B, A give three batches. The batch
// stores the texture pointer without owning it, so the texture must outlive the draw.
void UiMesh::AddQuad(const UiVertex (&c)[4], UiTextureKind kind, const Texture* texture) {
  const auto base = static_cast<uint32_t>(vertices.size());
  for (const UiVertex& v : c) vertices.push_back(v);
  const uint32_t first = static_cast<uint32_t>(indices.size());
  // The second quad has base 4 and adds 4, 5, 6, 4, 6, 7.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  if (batches.empty() || batches.back().kind != kind || batches.back().texture != texture)
    batches.push_back({kind, texture, first, 0});
  batches.back().indexCount += 6;
}

namespace {

UiVertex Plain(Vec2 screen, const Color& c) {
  UiVertex v{};
  v.x = screen.x;
  v.y = screen.y;
  v.r = c.r;
  v.g = c.g;
  v.b = c.b;
  v.a = c.a;
  // Negative values switch off the shader's shape and fill tests, as glyphs need.
  v.shape = -1;
  v.fillMethod = -1;
  return v;
}

void AddImage(Image& img, const GlyphAtlas& atlas, UiMesh& out) {
  RectTransform* rt = img.rectTransform();
  if (!rt) return;
  const Color c = img.DrawColor();
  if (c.a <= 0.0f) return;
  const Rect& r = rt->LocalRect();
  if (r.width <= 0 || r.height <= 0) return;
  const float ppu = rt->PixelsPerUnit();
  Vec3 w[4];
  rt->GetWorldCorners(w);
  // Must follow the order in which GetWorldCorners fills `w`, since both are indexed by `i`.
  static constexpr Vec2 kNorm[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const Vec2 half{r.width * 0.5f * ppu, r.height * 0.5f * ppu};
  UiVertex q[4];
  for (int i = 0; i < 4; ++i) {
    UiVertex& v = q[i];
    v = Plain({w[i].x, w[i].y}, c);
    v.nx = kNorm[i].x;
    v.ny = kNorm[i].y;
    v.u = kNorm[i].x;
    // The top edge gets v = 0, the first uploaded pixel row.
    v.v = 1.0f - kNorm[i].y;
    // Measured from the centre in pixels: an image 200 pixels wide runs from -100 to 100 with hx =
    // 100. Pixel units make the shader's soft edge one pixel wide.
    v.lx = (kNorm[i].x * 2.0f - 1.0f) * half.x;
    v.ly = (kNorm[i].y * 2.0f - 1.0f) * half.y;
    v.hx = half.x;
    v.hy = half.y;
    v.radius = img.CornerRadius() * ppu;
    v.ring = img.RingThickness() * ppu;
    v.shape = static_cast<float>(img.Shape());
    if (img.Type() == ImageType::Filled) {
      v.fillMethod = static_cast<float>(img.GetFillMethod());
      v.fillAmount = img.FillAmount();
      v.fillOrigin = static_cast<float>(img.GetFillOrigin());
      v.clockwise = img.FillClockwise() ? 1.0f : 0.0f;
    }
  }
  const Texture* tex = img.Sprite().get();
  if (tex) {
    out.AddQuad(q, UiTextureKind::Sprite, tex);
    return;
  }
  // Plain colour samples the atlas's white block, so it shares a draw with the text.
  const Vec2 white = atlas.WhiteUv();
  // All four corners share one point of the atlas, while nx and ny still carry the position for
  // fills.
  for (UiVertex& v : q) {
    v.u = white.x;
    v.v = white.y;
    v.coverageTexture = 1.0f;
  }
  out.AddQuad(q, UiTextureKind::GlyphAtlas, nullptr);
}

/// Glyph quads given in some local space, mapped to the screen by `toScreen`.
template <class ToScreen>
void AddGlyphs(const TextLayout& layout, const TextLook& look, const Color& color, float ppu,
               ToScreen&& toScreen, UiMesh& out) {
  auto emit = [&](Vec2 offset, const Color& c) {
    for (const PlacedGlyph& g : layout.glyphs) {
      const Vec2 corners[4] = {{g.quad.xMin(), g.quad.yMin()},
                               {g.quad.xMin(), g.quad.yMax()},
                               {g.quad.xMax(), g.quad.yMax()},
                               {g.quad.xMax(), g.quad.yMin()}};
      const Vec2 uvs[4] = {
          {g.uvMin.x, g.uvMax.y}, {g.uvMin.x, g.uvMin.y}, {g.uvMax.x, g.uvMin.y}, {g.uvMax.x, g.uvMax.y}};
      UiVertex q[4];
      for (int i = 0; i < 4; ++i) {
        q[i] = Plain(toScreen(corners[i] + offset), c);
        q[i].u = uvs[i].x;
        q[i].v = uvs[i].y;
        q[i].coverageTexture = 1.0f;
      }
      out.AddQuad(q, UiTextureKind::GlyphAtlas, nullptr);
    }
  };
  if (color.a <= 0.0f) return;
  if (look.outlineWidth > 0.0f && look.outlineColor.a > 0.0f) {
    Color oc = look.outlineColor;
    oc.a *= color.a;  // a fading label fades its outline with it
    // Whole pixels keep the outline copies as crisp as the text itself.
    const float step = std::fmax(1.0f, std::round(look.outlineWidth * ppu)) / ppu;
    // The copies go in before the text so that it lies on top. At 2 pixels per unit, a width of
    // 0.2 rounds to 0 pixels, is raised to 1 and gives a step of 0.5 units.
    for (const Vec2& o : kOutlineOffsets) emit(o * step, oc);
  }
  emit({0, 0}, color);
}

void AddText(Text& text, UiMesh& out) {
  RectTransform* rt = text.rectTransform();
  if (!rt || text.GetText().empty()) return;
  const TextLayout& layout = text.Layout();
  const Mat4& m = rt->transform().LocalToWorldMatrix();
  AddGlyphs(
      layout, text.Look(), text.DrawColor(), rt->PixelsPerUnit(),
      [&](Vec2 p) {
        const Vec3 w = m.MultiplyPoint3x4({p.x, p.y, 0});
        return Vec2{w.x, w.y};
      },
      out);
}

void BuildOnce(UiContext& ui, Vec2 screenPx, UiMesh& out) {
  out.Clear();
  const GlyphAtlas& atlas = ui.Fonts().Atlas();
  // LayoutOnScreen already gives pixels, hence the scale of 1 and the mapping that changes
  // nothing.
  for (WorldText* t : ui.WorldTexts()) {
    if (t->GetText().empty()) continue;
    const TextLayout layout = t->LayoutOnScreen();
    AddGlyphs(
        layout, t->Look(), t->GetColor(), 1.0f, [](Vec2 p) { return p; }, out);
  }
  std::vector<Graphic*> graphics;
  for (Canvas* c : ui.Canvases()) {
    if (!c->IsRootCanvas()) continue;
    // Has to come first: AddImage and AddText read the rectangles that layout places.
    c->Layout(screenPx);
    graphics.clear();
    c->CollectGraphics(graphics);
    for (Graphic* g : graphics) {
      if (auto* img = dynamic_cast<Image*>(g))
        AddImage(*img, atlas, out);
      else if (auto* txt = dynamic_cast<Text*>(g))
        AddText(*txt, out);
    }
  }
}

}  // namespace

void BuildUiMesh(UiContext& ui, Vec2 screenPx, UiMesh& out) {
  // A glyph added while building may grow or clear the atlas and move what was emitted
  // before it; the second pass finds everything in place.
  const uint32_t generation = ui.Fonts().Atlas().Generation();
  BuildOnce(ui, screenPx, out);
  // BuildOnce clears `out` first, so the second pass replaces the first.
  if (ui.Fonts().Atlas().Generation() != generation) BuildOnce(ui, screenPx, out);
}

}  // namespace wf
