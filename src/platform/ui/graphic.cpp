/*
 * Visits the fields of drawn interface elements, decides which points of an image its shape and
 * fill cover, and keeps the glyph layout of a label up to date. Derived VisitFields run the
 * Graphic part first, then their own fields. Layout takes the rectangle and pixel scale from the
 * RectTransform and the glyph atlas from the engine's UiContext, and rebuilds only when one of
 * them, or the look, differs from the copies kept at the last build.
 */
#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/render/texture.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_context.h"

namespace wf {

// --- Graphic ---------------------------------------------------------------------------------

void Graphic::VisitFields(FieldVisitor& f) {
  f("Color", color_);
  f("RaycastTarget", raycastTarget_);
}

void Graphic::Awake() {
  if (!RectOf(object())) object().AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const { return RectOf(object()); }

// --- Image -----------------------------------------------------------------------------------

void Image::VisitFields(FieldVisitor& f) {
  Graphic::VisitFields(f);
  f("Shape", shape_);
  f("CornerRadius", cornerRadius_);
  f("RingThickness", ringThickness_);
  f("Sprite", sprite_);
  f("Type", type_);
  f("FillMethod", fillMethod_);
  f("FillAmount", fillAmount_);
  f("FillOrigin", fillOrigin_);
  f("FillClockwise", fillClockwise_);
  // The visitor may have written the field directly, past SetFillAmount, so the range is restored
  // here.
  fillAmount_ = mathf::Clamp01(fillAmount_);
}

// NaN is replaced first: comparisons with it are false, so a clamp built on them could let it
// through.
void Image::SetFillAmount(float v) { fillAmount_ = std::isnan(v) ? 0.0f : mathf::Clamp01(v); }

bool Image::CoversNormalized(Vec2 n, Vec2 size) const {
  // Shape, in units from the centre. Mirrors the fragment shader of the interface renderer.
  const Vec2 half = size * 0.5f;
  // Offset from the centre in units: n (0.75, 0.5) in a 200 by 100 rectangle gives (50, 0).
  const Vec2 p{(n.x - 0.5f) * size.x, (n.y - 0.5f) * size.y};
  switch (shape_) {
    case ImageShape::Rectangle:
      if (std::fabs(p.x) > half.x || std::fabs(p.y) > half.y) return false;
      break;
    case ImageShape::RoundedRectangle: {
      // The radius is held between 0 and half the shorter side; 30 on a 100 by 40 rectangle
      // becomes 20, which makes the short ends half circles.
      const float r = std::fmax(0.0f, std::fmin(cornerRadius_, std::fmin(half.x, half.y)));
      const Vec2 q{std::fabs(p.x) - (half.x - r), std::fabs(p.y) - (half.y - r)};
      const Vec2 qp{std::fmax(q.x, 0.0f), std::fmax(q.y, 0.0f)};
      // Signed distance to the rounded outline, positive outside. For 100 by 40 with radius 10, p
      // (48, 18) gives q (8, 8), length 11.3, so d is 1.3 and the point in the corner is rejected.
      const float d = qp.Magnitude() + std::fmin(std::fmax(q.x, q.y), 0.0f) - r;
      if (d > 0) return false;
      break;
    }
    case ImageShape::Circle:
    case ImageShape::Ring: {
      // An ellipse without extent covers nothing, and the divisions below need non-zero halves.
      if (half.x <= 0 || half.y <= 0) return false;
      const float e = (p.x / half.x) * (p.x / half.x) + (p.y / half.y) * (p.y / half.y);
      if (e > 1.0f) return false;
      if (shape_ == ImageShape::Ring) {
        const Vec2 inner{half.x - ringThickness_, half.y - ringThickness_};
        // A ring as thick as either half size has no hole left and is drawn as a full ellipse.
        if (inner.x > 0 && inner.y > 0) {
          const float ei = (p.x / inner.x) * (p.x / inner.x) + (p.y / inner.y) * (p.y / inner.y);
          if (ei < 1.0f) return false;
        }
      }
      break;
    }
  }
  if (type_ != ImageType::Filled) return true;

  const float amount = fillAmount_;
  switch (fillMethod_) {
    case FillMethod::Horizontal:
      // An amount of 0.25 covers n.x up to 0.25, or from 0.75 upwards with origin 1. Other origin
      // values count as left.
      return fillOrigin_ == 1 ? n.x >= 1.0f - amount : n.x <= amount;
    case FillMethod::Vertical:
      return fillOrigin_ == 1 ? n.y >= 1.0f - amount : n.y <= amount;
    case FillMethod::Radial360: {
      if (amount >= 1.0f) return true;
      // Needed because a point exactly on the start direction has swept 0 and would pass the final
      // test even at amount 0.
      if (amount <= 0.0f) return false;
      // Angle of the point from the origin direction, turning the way the fill runs.
      static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
      // The remainder keeps the sign of the origin, so 4 is added and the remainder taken again:
      // -1 becomes 3 and 5 becomes 1, both valid indexes.
      const float start = kStart[((fillOrigin_ % 4) + 4) % 4];
      const float angle = std::atan2(n.y - 0.5f, n.x - 0.5f) * kRad2Deg;
      float swept = fillClockwise_ ? start - angle : angle - start;
      swept = std::fmod(swept, 360.0f);
      // Brings the angle into one positive turn. From the bottom, clockwise, the left edge has
      // angle 180, so -90 - 180 = -270 becomes 90 and is covered from amount 0.25 on.
      if (swept < 0) swept += 360.0f;
      return swept <= amount * 360.0f;
    }
  }
  return true;
}

// --- Text ------------------------------------------------------------------------------------

void TextLook::VisitFields(FieldVisitor& f) {
  f("Text", text);
  f("FontSize", fontSize);
  f("Bold", bold);
  f("Font", font);
  f("Alignment", alignment);
  f("Wrap", wrap);
  f("LineSpacing", lineSpacing);
  f("OutlineColor", outlineColor);
  f("OutlineWidth", outlineWidth);
}

void Text::VisitFields(FieldVisitor& f) {
  Graphic::VisitFields(f);
  look_.VisitFields(f);
}

FontFace* FaceFor(FontLibrary& fonts, const TextLook& look) {
  if (!look.font.empty()) {
    // A named face that cannot be had falls through to the default faces.
    if (FontFace* f = fonts.Face(look.font)) return f;
  }
  if (FontFace* f = fonts.Default(look.bold)) return f;
  return look.bold ? fonts.Default(false) : nullptr;  // bold missing: regular rather than nothing
}

const TextLayout& Text::Layout() {
  UiContext& ui = UiContext::Of(engine());
  RectTransform* rt = rectTransform();
  const Rect rect = rt ? rt->LocalRect() : Rect{};
  const float ppu = rt ? rt->PixelsPerUnit() : 1.0f;
  GlyphAtlas& atlas = ui.Fonts().Atlas();
  // cachedPpu_ starts at -1, which no positive scale equals, so the first call builds.
  if (cachedPpu_ == ppu && cachedRect_ == rect && cachedLook_ == look_ &&
      cachedGeneration_ == atlas.Generation())
    return cache_;
  FontFace* face = FaceFor(ui.Fonts(), look_);
  if (!face) {
    // The empty result is cached like any other and returned until a compared input changes.
    cache_ = TextLayout{};
  } else {
    // Bold and font act through the chosen face. The outline is not passed on, yet changing it
    // still rebuilds, because whole looks are compared.
    TextStyle style;
    style.fontSize = look_.fontSize;
    style.alignment = look_.alignment;
    style.wrap = look_.wrap;
    style.lineSpacing = look_.lineSpacing;
    style.pixelsPerUnit = ppu;
    cache_ = LayoutText(*face, atlas, look_.text, rect, style);
  }
  cachedLook_ = look_;
  cachedRect_ = rect;
  cachedPpu_ = ppu;
  // Read after LayoutText, which is handed the atlas: if that call moves the generation on, an
  // earlier value would force another rebuild next time.
  cachedGeneration_ = atlas.Generation();
  return cache_;
}

}  // namespace wf
