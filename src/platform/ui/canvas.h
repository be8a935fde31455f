// Canvas and RectTransform: the rectangles of the interface.
//
// A Canvas on a root object is a screen-space overlay: its rectangle covers the screen, and
// its object is placed at the screen centre with a scale of `scaleFactor` pixels per unit, so
// every element's Transform holds its pivot in canvas units and world space equals screen
// pixels (origin bottom-left, y up). Elements are descendants carrying a RectTransform; the
// layout writes each element's local x and y (its pivot inside the parent's rectangle) and
// leaves z, rotation and scale to the Transform, so a needle turns by rotating its object.
#pragma once

#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/ui/rect_layout.h"

namespace wf {

class Graphic;

enum class CanvasScaleMode {
  ConstantPixelSize = 0,    ///< one unit is `ScaleFactor` pixels
  ScaleWithScreenSize = 1,  ///< units follow the reference resolution
};
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(CanvasScaleMode) {
  return static_cast<int>(CanvasScaleMode::ScaleWithScreenSize);
}

class Canvas : public Component {
 public:
  // Authored.
  CanvasScaleMode ScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 ReferenceResolution{1920, 1080};
  /// 0 matches the width, 1 the height, between blends them.
  float MatchWidthOrHeight = 0.5f;
  /// Pixels per unit with ConstantPixelSize.
  float ScaleFactor = 1.0f;
  /// Canvases with a higher order draw later (on top) and receive pointers first.
  int SortOrder = 0;
  /// With ScaleWithScreenSize, a unit is never smaller than this many points (CSS pixels in
  /// a browser, pixels on a desktop): on a phone a layout made for a 1920 x 1080 screen would
  /// otherwise shrink its buttons under a fingertip. 0 leaves the scale to the screen size.
  float MinPointsPerUnit = 0.0f;

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// False for a canvas inside another canvas: it is laid out as an element of that one.
  bool IsRootCanvas() const;
  /// Pixels per unit from the last layout.
  float CurrentScaleFactor() const { return scale_; }
  /// Places the canvas on a screen of `screenPx` pixels and lays out all its elements.
  void Layout(Vec2 screenPx);
  /// Lays out again with the screen size of the last layout.
  void Relayout() { Layout(screen_); }
  /// Active graphics in drawing order (parents before children, siblings in order).
  void CollectGraphics(std::vector<Graphic*>& out) const;

 private:
  float scale_ = 1.0f;
  Vec2 screen_{0, 0};
};

class RectTransform : public Component {
 public:
  void VisitFields(FieldVisitor& f) override;

  const RectAnchoring& Anchoring() const { return a_; }
  Vec2 AnchorMin() const { return a_.anchorMin; }
  Vec2 AnchorMax() const { return a_.anchorMax; }
  Vec2 Pivot() const { return a_.pivot; }
  Vec2 AnchoredPosition() const { return a_.anchoredPosition; }
  Vec2 SizeDelta() const { return a_.sizeDelta; }
  void SetAnchorMin(Vec2 v) {
    a_.anchorMin = v;
    Changed();
  }
  void SetAnchorMax(Vec2 v) {
    a_.anchorMax = v;
    Changed();
  }
  void SetPivot(Vec2 v) {
    a_.pivot = v;
    Changed();
  }
  void SetAnchoredPosition(Vec2 v) {
    a_.anchoredPosition = v;
    Changed();
  }
  void SetAnchoredX(float x) {
    a_.anchoredPosition.x = x;
    Changed();
  }
  void SetAnchoredY(float y) {
    a_.anchoredPosition.y = y;
    Changed();
  }
  void SetSizeDelta(Vec2 v) {
    a_.sizeDelta = v;
    Changed();
  }
  /// All values at once, for the layout itself (it places the element right after).
  void SetAnchoringForLayout(const RectAnchoring& a) { a_ = a; }
  /// Sets sizeDelta so the rectangle has this size in its current parent.
  void SetSize(Vec2 size);

  /// The rectangle in its own space (relative to its pivot), units, from the last layout.
  const Rect& LocalRect() const { return rect_; }
  /// The four corners in world space (screen pixels on an overlay canvas): bottom-left,
  /// top-left, top-right, bottom-right.
  void GetWorldCorners(Vec3 out[4]) const;
  /// Axis-aligned screen rectangle around the world corners, pixels.
  Rect ScreenRect() const;
  /// True when a screen point lies inside the (possibly rotated) rectangle.
  bool ContainsScreenPoint(Vec2 screen) const;
  /// Screen point to this rectangle's own space (units); false for a degenerate transform.
  bool ScreenToLocal(Vec2 screen, Vec2& local) const;

  /// Pixels per unit of this element (length of its world x axis).
  float PixelsPerUnit() const;

  // Used by the layout.
  void Place(const Rect& parentRect);
  void SetLocalRect(const Rect& r) { rect_ = r; }
  Canvas* canvas() const;

 private:
  void Changed();
  RectAnchoring a_;
  Rect rect_{-50, -50, 100, 100};
};

/// The RectTransform of an element, or nullptr.
RectTransform* RectOf(const Object& o);

}  // namespace wf
