// Rectangle math of the interface: anchored rectangles inside their parent's rectangle and the
// canvas scale factor. Plain functions with no scene or GL dependency, so layout can be checked
// headless.
//
// Interface space is in canvas units with y up; a screen-space canvas maps one unit to
// `scaleFactor` pixels with the origin at the bottom-left corner of the screen.
#pragma once

#include "platform/math/vec.h"

namespace wf {

/// Axis-aligned rectangle: `x`, `y` is its bottom-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  static constexpr Rect MinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 Min() const { return {x, y}; }
  constexpr Vec2 Max() const { return {x + width, y + height}; }
  constexpr Vec2 Size() const { return {width, height}; }
  constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  /// Point at normalised coordinates (0,0 bottom-left, 1,1 top-right).
  constexpr Vec2 PointAt(Vec2 n) const { return {x + width * n.x, y + height * n.y}; }
  /// Half-open test: the left and bottom edges are inside, the right and top edges are not,
  /// so two touching rectangles never both contain a point on their shared edge.
  constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  constexpr bool operator==(const Rect&) const = default;
};

/// The authored values of an anchored rectangle.
struct RectAnchoring {
  Vec2 anchorMin{0.5f, 0.5f};  ///< normalised point of the parent rect for the min corner
  Vec2 anchorMax{0.5f, 0.5f};  ///< normalised point of the parent rect for the max corner
  Vec2 pivot{0.5f, 0.5f};      ///< normalised point of the own rect that sits at the position
  Vec2 anchoredPosition;       ///< pivot offset from the anchor reference point, units
  Vec2 sizeDelta{100, 100};    ///< size beyond the distance between the anchors, units
};

struct RectPlacement {
  /// Position of the pivot in the parent's local space (relative to the parent's pivot), units.
  Vec2 localPosition;
  /// The rectangle in its own local space (relative to its own pivot), units.
  Rect rect;
};

/// Places a rectangle inside `parentRect` (given in the parent's own local space).
/// The anchor reference point is the pivot-weighted point between the two anchors, so a
/// rectangle with both anchors at one point sits at anchoredPosition from that point.
RectPlacement PlaceRect(const Rect& parentRect, const RectAnchoring& a);

/// Inverse for the stretched case: the sizeDelta that gives `size` inside `parentSize`.
Vec2 SizeDeltaFor(Vec2 size, Vec2 parentSize, const RectAnchoring& a);

/// Scale factor of a canvas that scales with the screen: blends, in log2 space, the width
/// ratio (match 0) and the height ratio (match 1) of screen to reference resolution.
/// Non-positive sizes give 1.
float CanvasScaleFactor(Vec2 screenSize, Vec2 referenceResolution, float matchWidthOrHeight);

}  // namespace wf
