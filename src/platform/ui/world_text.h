// A text label in the world: drawn on the screen at the projection of its object's position
// by the main camera, at a fixed size in pixels, and hidden while the point is behind the
// camera. Drawn over the scene with the interface, below the canvases.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/graphic.h"

namespace wf {

class WorldText : public Component {
 public:
  WorldText() {
    look_.alignment = TextAnchor::MiddleCenter;
    look_.fontSize = 24.0f;
  }
  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;

  const std::string& GetText() const { return look_.text; }
  void SetText(std::string text) { look_.text = std::move(text); }
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  void SetAlpha(float a) { color_.a = a; }
  /// Pixels.
  float FontSize() const { return look_.fontSize; }
  void SetFontSize(float s) { look_.fontSize = s; }
  const Color& OutlineColor() const { return look_.outlineColor; }
  void SetOutlineColor(const Color& c) { look_.outlineColor = c; }
  float OutlineWidth() const { return look_.outlineWidth; }
  void SetOutlineWidth(float w) { look_.outlineWidth = w; }
  TextLook& Look() { return look_; }

  /// Where the label's anchor point lands on the screen; false when it is not drawn.
  bool ScreenPosition(Vec2& out) const;
  /// Glyph quads in screen pixels for the current camera; empty when not drawn.
  TextLayout LayoutOnScreen();

 private:
  TextLook look_;
  Color color_ = Color::White();
};

}  // namespace wf
