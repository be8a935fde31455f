// An element placed differently on a screen taller than wide (a phone held upright): its
// authored RectTransform values are the wide screen's, `Portrait` the tall screen's (and an
// optional `Landscape` replaces the authored ones on wide screens). The canvas picks the
// variant when it lays out and the screen's orientation changed, so a rotation moves the
// element in the same layout, before it is drawn.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/rect_layout.h"

namespace wf {

class RectTransform;

/// One set of RectTransform values, used when the scene says so ("Use": true).
struct RectVariant {
  bool Set = false;
  RectAnchoring anchoring;
  /// The element's scale (a dial drawn smaller keeps its inner layout).
  float Scale = 1.0f;
  void VisitFields(FieldVisitor& f);
};

class OrientationLayout : public Component {
 public:
  RectVariant Portrait;
  RectVariant Landscape;

  void VisitFields(FieldVisitor& f) override;
  /// Puts the variant for this orientation into `rt` when the orientation differs from the
  /// last one applied. Called by the layout, before `rt` is placed.
  void Choose(RectTransform& rt, bool portrait);

 private:
  int applied_ = -1;  ///< -1 none yet, 0 wide, 1 tall
  RectAnchoring authored_;
  Vec3 authoredScale_{1, 1, 1};
};

}  // namespace wf
