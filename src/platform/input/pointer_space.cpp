/*
 * Scales mouse input from window units to drawing-buffer pixels by a shared per-axis ratio, scales
 * finger fractions by the buffer's size, and turns y upwards.
 */
#include "platform/input/pointer_space.h"

namespace wf {

Vec2 PointerSpace::Ratio() const {
  if (!(window.x > 0 && window.y > 0 && pixels.x > 0 && pixels.y > 0)) return {1, 1};
  return {pixels.x / window.x, pixels.y / window.y};
}

Vec2 PointerSpace::MousePosition(Vec2 windowPos) const {
  const Vec2 r = Ratio();
  // The height is in pixels because y is scaled before the flip.
  const float height = pixels.y > 0 ? pixels.y : window.y;
  return {windowPos.x * r.x, height - windowPos.y * r.y};
}

Vec2 PointerSpace::MouseMotion(Vec2 windowDelta) const {
  const Vec2 r = Ratio();
  return {windowDelta.x * r.x, -windowDelta.y * r.y};
}

Vec2 PointerSpace::FingerPosition(Vec2 normalised) const {
  const Vec2 size = pixels.x > 0 && pixels.y > 0 ? pixels : window;
  return {normalised.x * size.x, (1.0f - normalised.y) * size.y};
}

}  // namespace wf
