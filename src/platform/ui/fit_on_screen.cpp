/*
 * Computes one uniform scale from an element's size and its parent's and writes it to the
 * transform only when it differs, so repeating the layout with unchanged sizes touches nothing.
 */
#include "platform/ui/fit_on_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/fields.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"

namespace wf {

float FitScale(Vec2 size, Vec2 parent, float share, float maxScale) {
  // Negated comparisons also catch NaN, which would pass a plain "<= 0" test.
  if (!(size.x > 0.0f) || !(size.y > 0.0f) || !(parent.x > 0.0f) || !(parent.y > 0.0f)) return 1.0f;
  const float s = share * std::min(parent.x / size.x, parent.y / size.y);
  return std::isfinite(s) && s > 0.0f ? std::min(s, maxScale) : 1.0f;
}

void FitOnScreen::VisitFields(FieldVisitor& f) {
  f("Share", Share);
  f("MaxScale", MaxScale);
}

void FitOnScreen::Fit(const RectTransform& rt, const Rect& parentRect) {
  const float s = FitScale(rt.LocalRect().Size(), parentRect.Size(), Share, MaxScale);
  if (transform().LocalScale() != Vec3(s, s, s)) transform().SetLocalScale({s, s, s});
}

}  // namespace wf
