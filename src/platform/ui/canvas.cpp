/*
 * Computes the rectangles of the interface and converts between screen pixels and element units. A
 * root canvas picks its scale, centres its object on the screen and then walks down the tree, each
 * element's rectangle becoming the parent rectangle of the next level. A setter on RectTransform
 * reruns the same walk for its own subtree only, starting from the nearest ancestor rectangle.
 * Screen queries read the resulting world matrices, so they are only as current as the last
 * layout.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "platform/ui/fit_on_screen.h"
#include "platform/ui/graphic.h"
#include "platform/ui/orientation_layout.h"
#include "platform/ui/ui_context.h"

namespace wf {

namespace {

/// Places every descendant rectangle below `t`, whose own rectangle is `rect`. Objects
/// without a RectTransform pass their parent's rectangle on; inactive ones are laid out too,
/// so an element that is switched on already sits in the right place. Elements with an
/// orientation variant take the one for `portrait` first; those that fit themselves to the
/// screen scale once placed.
void LayoutChildren(const Transform& t, const Rect& rect, bool portrait) {
  for (Transform* child : t.Children()) {
    if (RectTransform* rt = RectOf(child->object())) {
      // The order matters: Choose may change the anchoring that Place reads, Fit works on the
      // placed result, and the recursion reads LocalRect() after both.
      if (auto* o = child->object().GetComponent<OrientationLayout>()) o->Choose(*rt, portrait);
      rt->Place(rect);
      if (auto* f = child->object().GetComponent<FitOnScreen>()) f->Fit(*rt, rect);
      LayoutChildren(*child, rt->LocalRect(), portrait);
    } else {
      LayoutChildren(*child, rect, portrait);
    }
  }
}

void Collect(const Transform& t, std::vector<Graphic*>& out) {
  const Object& o = t.object();
  // An inactive object ends the walk for its whole subtree. Nested canvases are not treated
  // specially, so their graphics land in the root canvas's list.
  if (!o.ActiveInHierarchy()) return;
  for (const auto& c : o.Components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsActiveAndEnabled()) out.push_back(g);
  for (Transform* child : t.Children()) Collect(*child, out);
}

}  // namespace

RectTransform* RectOf(const Object& o) { return o.GetComponent<RectTransform>(); }

// --- Canvas ----------------------------------------------------------------------------------

void Canvas::VisitFields(FieldVisitor& f) {
  f("ScaleMode", ScaleMode);
  f("ReferenceResolution", ReferenceResolution);
  f("MatchWidthOrHeight", MatchWidthOrHeight);
  f("ScaleFactor", ScaleFactor);
  f("SortOrder", SortOrder);
  f("MinPointsPerUnit", MinPointsPerUnit);
}

void Canvas::Awake() {
  // Layout stores the canvas rectangle in this component, and Changed() and SetSize() look for it
  // when they climb from a child.
  if (!RectOf(object())) object().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  UiContext& ui = UiContext::Of(engine());
  ui.AddCanvas(this);
  Layout(ui.ScreenSize());
}

void Canvas::OnDisable() { UiContext::Of(engine()).RemoveCanvas(this); }

bool Canvas::IsRootCanvas() const {
  // Disabled canvases above do not count, so switching off an outer canvas makes an enclosed one a
  // root.
  for (const Transform* t = transform().Parent(); t; t = t->Parent())
    if (const Canvas* c = t->object().GetComponent<Canvas>(); c && c->Enabled()) return false;
  return true;
}

void Canvas::Layout(Vec2 screen) {
  // Stored before the nested check, so Relayout() on a nested canvas hands the root a real size.
  screen_ = screen;
  if (!IsRootCanvas()) {
    // A nested canvas is an element of its parent canvas: lay out from the root.
    for (const Transform* t = transform().Parent(); t; t = t->Parent())
      if (Canvas* c = t->object().GetComponent<Canvas>(); c && c->Enabled() && c->IsRootCanvas()) {
        c->Layout(screen);
        return;
      }
    return;
  }
  // The larger scale wins: a computed 0.8 with MinPointsPerUnit 0.5 and 3 pixels per point gives
  // max(0.8, 1.5) = 1.5. ConstantPixelSize ignores the minimum.
  float s = ScaleMode == CanvasScaleMode::ScaleWithScreenSize
                ? std::max(CanvasScaleFactor(screen, ReferenceResolution, MatchWidthOrHeight),
                           MinPointsPerUnit * UiContext::Of(engine()).PixelsPerPoint())
                : ScaleFactor;
  // The negated comparison also catches NaN, and isfinite catches infinity. The scale is a divisor
  // below, so a ScaleFactor of 0 falls back to 1.
  if (!(s > 1e-6f) || !std::isfinite(s)) s = 1.0f;
  scale_ = s;

  Transform& t = transform();
  const Vec3 centre{screen.x * 0.5f, screen.y * 0.5f, 0.0f};
  // Each value is written only when it differs, so repeating a layout at the same size leaves the
  // transform alone.
  if (t.Position() != centre) t.SetPosition(centre);
  if (t.Rotation() != Quat::Identity()) t.SetRotation(Quat::Identity());
  if (t.LocalScale() != Vec3(s, s, s)) t.SetLocalScale({s, s, s});

  RectTransform* rt = RectOf(object());
  // The rectangle is in units around the centre: 1920 x 1080 pixels at s = 2 gives x -480, y -270,
  // width 960, height 540.
  const Rect rect(-screen.x * 0.5f / s, -screen.y * 0.5f / s, screen.x / s, screen.y / s);
  if (rt) rt->SetLocalRect(rect);
  LayoutChildren(t, rect, screen.y > screen.x);
}

void Canvas::CollectGraphics(std::vector<Graphic*>& out) const { Collect(transform(), out); }

// --- RectTransform ---------------------------------------------------------------------------

void RectTransform::VisitFields(FieldVisitor& f) {
  f("AnchorMin", a_.anchorMin);
  f("AnchorMax", a_.anchorMax);
  f("Pivot", a_.pivot);
  f("AnchoredPosition", a_.anchoredPosition);
  f("SizeDelta", a_.sizeDelta);
}

Canvas* RectTransform::canvas() const { return object().GetComponentInParent<Canvas>(true); }

void RectTransform::Place(const Rect& parentRect) {
  const RectPlacement p = PlaceRect(parentRect, a_);
  rect_ = p.rect;
  Transform& t = transform();
  const Vec3 lp = t.LocalPosition();
  if (lp.x != p.localPosition.x || lp.y != p.localPosition.y)
    t.SetLocalPosition({p.localPosition.x, p.localPosition.y, lp.z});
}

void RectTransform::Changed() {
  // Re-place this element and its subtree at once from the parent's last rectangle, so
  // positions read back in the same frame already reflect the change.
  const Transform* parent = transform().Parent();
  // A parentless object keeps its rectangle; for a root canvas that is the one Layout wrote.
  if (!parent) return;
  Rect parentRect;
  bool found = false;
  // Ancestors without a RectTransform are skipped, matching LayoutChildren, which passes the
  // rectangle through them.
  for (const Transform* p = parent; p && !found; p = p->Parent())
    if (RectTransform* prt = RectOf(p->object())) {
      parentRect = prt->LocalRect();
      found = true;
    }
  if (!found) return;
  Place(parentRect);
  const Vec2 screen = UiContext::Of(engine()).ScreenSize();
  // Orientation and fitting steps run for the descendants here; this element itself only goes
  // through Place.
  LayoutChildren(transform(), rect_, screen.y > screen.x);
}

void RectTransform::SetSize(Vec2 size) {
  // With no rectangle above, the size is worked out against a default Vec2.
  Vec2 parentSize;
  for (const Transform* p = transform().Parent(); p; p = p->Parent())
    if (RectTransform* prt = RectOf(p->object())) {
      parentSize = prt->LocalRect().Size();
      break;
    }
  SetSizeDelta(SizeDeltaFor(size, parentSize, a_));
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
  const Mat4& m = transform().LocalToWorldMatrix();
  out[0] = m.MultiplyPoint3x4({rect_.xMin(), rect_.yMin(), 0});
  out[1] = m.MultiplyPoint3x4({rect_.xMin(), rect_.yMax(), 0});
  out[2] = m.MultiplyPoint3x4({rect_.xMax(), rect_.yMax(), 0});
  out[3] = m.MultiplyPoint3x4({rect_.xMax(), rect_.yMin(), 0});
}

Rect RectTransform::ScreenRect() const {
  Vec3 c[4];
  GetWorldCorners(c);
  Vec2 mn{c[0].x, c[0].y}, mx = mn;
  // Rotation can make any corner the extreme one, so all four are compared. A 100 x 100 square
  // turned by 45 degrees at scale 1 gives a box about 141 wide.
  for (const Vec3& p : c) {
    mn = {std::fmin(mn.x, p.x), std::fmin(mn.y, p.y)};
    mx = {std::fmax(mx.x, p.x), std::fmax(mx.y, p.y)};
  }
  return Rect::MinMax(mn, mx);
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
  // The element's plane seen straight along z: the 2D part of its local-to-world matrix.
  const Mat4& m = transform().LocalToWorldMatrix();
  const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(1, 0), d = m.At(1, 1);
  const float det = a * d - b * c;
  // An element scaled to zero or turned edge-on has no usable inverse, and the division below
  // would blow up. `local` is left untouched then.
  if (std::fabs(det) < 1e-12f) return false;
  const float x = screen.x - m.At(0, 3), y = screen.y - m.At(1, 3);
  // Inverse of the 2 x 2 matrix applied to the offset from the pivot. With scale 2 and the pivot
  // at (960, 540), screen point (980, 550) has offset (20, 10) and det 4, giving (10, 5).
  local = {(d * x - b * y) / det, (-c * x + a * y) / det};
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  Vec2 local;
  return ScreenToLocal(screen, local) && rect_.Contains(local);
}

float RectTransform::PixelsPerUnit() const {
  const Mat4& m = transform().LocalToWorldMatrix();
  // Using both components keeps the result independent of rotation about z: scale 2 turned by 90
  // degrees still gives 2. A collapsed axis yields 1, so callers can divide by the result.
  const float ppu = std::sqrt(m.At(0, 0) * m.At(0, 0) + m.At(1, 0) * m.At(1, 0));
  return ppu > 1e-6f ? ppu : 1.0f;
}

}  // namespace wf
