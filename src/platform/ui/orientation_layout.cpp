/*
 * Swaps an element's anchoring and scale between a tall-screen and a wide-screen set, writing to
 * the RectTransform only when the orientation flips. The first call saves the authored values,
 * which then serve either orientation whose variant is not set.
 */
#include "platform/ui/orientation_layout.h"

#include "platform/scene/fields.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"

namespace wf {

void RectVariant::VisitFields(FieldVisitor& f) {
  f("Use", Set);
  f("AnchorMin", anchoring.anchorMin);
  f("AnchorMax", anchoring.anchorMax);
  f("Pivot", anchoring.pivot);
  f("AnchoredPosition", anchoring.anchoredPosition);
  f("SizeDelta", anchoring.sizeDelta);
  f("Scale", Scale);
}

void OrientationLayout::VisitFields(FieldVisitor& f) {
  f("Portrait", Portrait);
  f("Landscape", Landscape);
}

void OrientationLayout::Choose(RectTransform& rt, bool portrait) {
  const int want = portrait ? 1 : 0;
  if (want == applied_) return;
  // Must run before the writes below, which would otherwise be saved as the authored placement.
  if (applied_ < 0) {
    authored_ = rt.Anchoring();
    authoredScale_ = transform().LocalScale();
  }
  applied_ = want;
  const RectVariant& v = portrait ? Portrait : Landscape;
  rt.SetAnchoringForLayout(v.Set ? v.anchoring : authored_);
  transform().SetLocalScale(v.Set ? Vec3(v.Scale, v.Scale, v.Scale) : authoredScale_);
}

}  // namespace wf
