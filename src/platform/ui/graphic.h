// Drawn interface elements: the Graphic base (colour, raycast target), Image (solid colour,
// texture or simple shapes, with fills) and Text (FreeType labels with outline).
//
// A Graphic needs a RectTransform on its object (it adds one when missing) and is drawn only
// below an enabled Canvas. Its drawn colour is its colour times a tint that buttons set for
// their pressed state, so game code that recolours an image keeps working on a button.
#pragma once

#include <memory>
#include <string>

#include "platform/math/color.h"
#include "platform/scene/component.h"
#include "platform/ui/font.h"

namespace wf {

class RectTransform;
class Canvas;
class Texture;

class Graphic : public Component {
 public:
  void VisitFields(FieldVisitor& f) override;
  void Awake() override;

  const Color& GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  /// Sets only the alpha, keeping the colour channels.
  void SetAlpha(float a) { color_.a = a; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }

  /// Multiplier applied on top of the colour (buttons' pressed and disabled looks).
  const Color& Tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }
  Color DrawColor() const { return color_ * tint_; }

  RectTransform* rectTransform() const;

 protected:
  Color color_ = Color::White();
  bool raycastTarget_ = true;
  Color tint_ = Color::White();
};

enum class ImageShape {
  Rectangle = 0,
  RoundedRectangle = 1,  ///< corners of CornerRadius units
  Circle = 2,            ///< ellipse filling the rectangle
  Ring = 3,              ///< ellipse outline RingThickness units wide
};
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(ImageShape) { return static_cast<int>(ImageShape::Ring); }
enum class ImageType { Simple = 0, Filled = 1 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(ImageType) { return static_cast<int>(ImageType::Filled); }
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(FillMethod) { return static_cast<int>(FillMethod::Radial360); }
/// Fill origins: horizontal 0 left, 1 right; vertical 0 bottom, 1 top;
/// radial 0 bottom, 1 right, 2 top, 3 left.
enum class FillOrigin { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class Image : public Graphic {
 public:
  void VisitFields(FieldVisitor& f) override;

  ImageShape Shape() const { return shape_; }
  void SetShape(ImageShape s) { shape_ = s; }
  float CornerRadius() const { return cornerRadius_; }
  void SetCornerRadius(float r) { cornerRadius_ = r; }
  float RingThickness() const { return ringThickness_; }
  void SetRingThickness(float t) { ringThickness_ = t; }

  /// Texture drawn across the rectangle, tinted by the colour; none draws plain colour.
  const std::shared_ptr<Texture>& Sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Texture> t) { sprite_ = std::move(t); }

  ImageType Type() const { return type_; }
  void SetType(ImageType t) { type_ = t; }
  FillMethod GetFillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) { fillMethod_ = m; }
  /// 0..1; values outside are clamped.
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);
  int GetFillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin) { fillOrigin_ = origin; }
  bool FillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool cw) { fillClockwise_ = cw; }

  /// True when a point of the rectangle, normalised (0,0 bottom-left .. 1,1 top-right), is
  /// drawn: inside the shape and inside the filled part. Drawing uses the same rule.
  bool CoversNormalized(Vec2 n, Vec2 sizeUnits) const;

 private:
  ImageShape shape_ = ImageShape::Rectangle;
  float cornerRadius_ = 8.0f;
  float ringThickness_ = 8.0f;
  std::shared_ptr<Texture> sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1.0f;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
};

/// Shared text settings of screen and world labels.
struct TextLook {
  std::string text;
  float fontSize = 14.0f;  ///< units on a canvas, pixels for world labels
  bool bold = false;
  std::string font;  ///< font file path; empty for the system's regular/bold face
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = false;
  float lineSpacing = 1.0f;
  Color outlineColor{0, 0, 0, 0.5f};
  float outlineWidth = 0.0f;  ///< units; 0 draws no outline

  void VisitFields(FieldVisitor& f);
  bool operator==(const TextLook&) const = default;
};

/// Offsets, in outline widths, of the copies that make an outline.
inline constexpr Vec2 kOutlineOffsets[8] = {{1, 0},
                                            {-1, 0},
                                            {0, 1},
                                            {0, -1},
                                            {0.7071f, 0.7071f},
                                            {-0.7071f, 0.7071f},
                                            {0.7071f, -0.7071f},
                                            {-0.7071f, -0.7071f}};

class Text : public Graphic {
 public:
  Text() { raycastTarget_ = false; }
  void VisitFields(FieldVisitor& f) override;

  const std::string& GetText() const { return look_.text; }
  void SetText(std::string text) { look_.text = std::move(text); }
  float FontSize() const { return look_.fontSize; }
  void SetFontSize(float s) { look_.fontSize = s; }
  bool Bold() const { return look_.bold; }
  void SetBold(bool b) { look_.bold = b; }
  TextAnchor Alignment() const { return look_.alignment; }
  void SetAlignment(TextAnchor a) { look_.alignment = a; }
  bool Wrap() const { return look_.wrap; }
  void SetWrap(bool w) { look_.wrap = w; }
  const Color& OutlineColor() const { return look_.outlineColor; }
  void SetOutlineColor(const Color& c) { look_.outlineColor = c; }
  float OutlineWidth() const { return look_.outlineWidth; }
  void SetOutlineWidth(float w) { look_.outlineWidth = w; }
  const TextLook& Look() const { return look_; }

  /// Glyph quads in the element's own space for its current rectangle, cached until the
  /// text, its look, the rectangle, the scale or the atlas change. Empty without a font.
  const TextLayout& Layout();
  /// Size of the laid-out text block, units.
  Vec2 PreferredSize() { return Layout().size; }

 private:
  TextLook look_;
  TextLayout cache_;
  TextLook cachedLook_;
  Rect cachedRect_;
  float cachedPpu_ = -1;
  uint32_t cachedGeneration_ = 0;
};

/// The face a look asks for, from the engine's fonts; nullptr when it cannot be loaded.
FontFace* FaceFor(FontLibrary& fonts, const TextLook& look);

}  // namespace wf
