// An element that grows (or shrinks) to fill its parent's rectangle, keeping its own layout:
// a menu panel drawn for a wide monitor fills a phone's screen this way, so its buttons are
// big enough for a finger and nothing hangs off the edge. The canvas calls it as it lays out,
// after the element is placed, so a rotation re-fits it in the same frame.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/rect_layout.h"

namespace wf {

class RectTransform;

/// The scale that makes `size` fill `share` of `parent` along its tighter side, at most
/// `maxScale` (a tablet's panel need not fill the whole screen). 1 for an empty size.
float FitScale(Vec2 size, Vec2 parent, float share, float maxScale);

class FitOnScreen : public Component {
 public:
  /// How much of the parent's width or height the element may take.
  float Share = 0.94f;
  float MaxScale = 2.5f;

  void VisitFields(FieldVisitor& f) override;
  /// Scales the element for `parentRect` (the parent's rectangle in its own units).
  void Fit(const RectTransform& rt, const Rect& parentRect);
};

}  // namespace wf
