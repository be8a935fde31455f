/*
 * Places anchored rectangles, turns a wanted size back into a size delta, and computes the canvas
 * scale factor, all without keeping state.
 */
#include "platform/ui/rect_layout.h"

#include <cmath>

namespace wf {

RectPlacement PlaceRect(const Rect& parent, const RectAnchoring& a) {
  const Vec2 anchorMinPos = parent.PointAt(a.anchorMin);
  const Vec2 anchorMaxPos = parent.PointAt(a.anchorMax);
  // With anchors at 0 and 1 in a parent 400 wide, a sizeDelta of -20 gives 380.
  const Vec2 size = (anchorMaxPos - anchorMinPos) + a.sizeDelta;
  const Vec2 reference{mathf::LerpUnclamped(anchorMinPos.x, anchorMaxPos.x, a.pivot.x),
                       mathf::LerpUnclamped(anchorMinPos.y, anchorMaxPos.y, a.pivot.y)};
  RectPlacement out;
  out.localPosition = reference + a.anchoredPosition;
  // The pivot is the local origin: width 380 with pivot 0.5 starts at -190.
  out.rect = Rect(-a.pivot.x * size.x, -a.pivot.y * size.y, size.x, size.y);
  return out;
}

Vec2 SizeDeltaFor(Vec2 size, Vec2 parentSize, const RectAnchoring& a) {
  return size - Vec2::Scale(a.anchorMax - a.anchorMin, parentSize);
}

float CanvasScaleFactor(Vec2 screen, Vec2 reference, float match) {
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
  const float logW = std::log2(screen.x / reference.x);
  const float logH = std::log2(screen.y / reference.y);
  // Twice the width and half the height at match 0.5 average to log 0, so the scale is 1;
  // averaging the plain ratios would give 1.25.
  return std::exp2(mathf::Lerp(logW, logH, match));
}

}  // namespace wf
