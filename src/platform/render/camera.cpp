/*
 * Turns a camera's settings and its object's transform into matrices, pixel rectangles and
 * screen-to-world conversions. Pixel sizes are worked out from the current screen size on each
 * call, so aspect and projection follow a resize without a refresh. Enabling and disabling keep
 * the world's camera list up to date, and the main camera is searched for in that list.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render_world.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

ScreenInfo& Screen() {
  // Without a current engine, callers share one static fallback holding the default size.
  Engine* e = Engine::Current();
  static ScreenInfo fallback;
  return e ? e->Statics<ScreenInfo>() : fallback;
}

int Camera::PixelX() const { return static_cast<int>(std::lround(rect.x * Screen().width)); }
int Camera::PixelY() const { return static_cast<int>(std::lround(rect.y * Screen().height)); }
int Camera::PixelWidth() const {
  // At least one pixel, as the height is too, so the aspect ratio never divides by zero.
  return std::max(1, static_cast<int>(std::lround(rect.width * Screen().width)));
}
int Camera::PixelHeight() const {
  return std::max(1, static_cast<int>(std::lround(rect.height * Screen().height)));
}
float Camera::Aspect() const { return float(PixelWidth()) / float(PixelHeight()); }

float Camera::VerticalFieldOfView() const {
  if (!(minHorizontalFieldOfView > 0.0f)) return fieldOfView;
  // Half angles go through the tangent because widths scale with it, not with the angle. For 60
  // degrees across at aspect 0.5, tan 30 / 0.5 = 1.155, which gives about 98 degrees vertically.
  // The 170 cap keeps the tangent finite.
  const float h = std::min(minHorizontalFieldOfView, 170.0f) * kDeg2Rad * 0.5f;
  const float needed = 2.0f * std::atan(std::tan(h) / Aspect()) / kDeg2Rad;
  return std::max(fieldOfView, std::min(needed, 150.0f));
}

Mat4 Camera::WorldToCameraMatrix() const {
  return Mat4::View(transform().Position(), transform().Rotation());
}

Mat4 Camera::ProjectionMatrix() const {
  return Mat4::Perspective(VerticalFieldOfView(), Aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
  const Vec4 clip = ProjectionMatrix() * Vec4(view, 1.0f);
  // Points in the camera's own plane would divide by zero.
  const float w = std::fabs(clip.w) < 1e-7f ? 1e-7f : clip.w;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec3 v = WorldToViewportPoint(world);
  return {PixelX() + v.x * PixelWidth(), PixelY() + v.y * PixelHeight(), v.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
  const float nx = (s.x - PixelX()) / PixelWidth() * 2 - 1;
  const float ny = (s.y - PixelY()) / PixelHeight() * 2 - 1;
  const float tanY = std::tan(VerticalFieldOfView() * kDeg2Rad * 0.5f);
  // At distance z the view's half height is tanY * z: with 60 degrees and z = 10, the top edge is
  // 5.77 up.
  const Vec3 view{nx * tanY * Aspect() * s.z, ny * tanY * s.z, s.z};
  return transform().TransformPoint(Vec3{}) + transform().Rotation() * view;
}

Ray Camera::ScreenPointToRay(const Vec2& s) const {
  const Vec3 nearP = ScreenToWorldPoint({s.x, s.y, nearClipPlane});
  // The second point lies one metre deeper through the same pixel, so their difference is the
  // direction; the ray starts on the near plane, not at the camera.
  const Vec3 farP = ScreenToWorldPoint({s.x, s.y, nearClipPlane + 1.0f});
  return Ray(nearP, farP - nearP);
}

Camera* Camera::Main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  Camera* best = nullptr;
  Camera* tagged = nullptr;
  for (Camera* c : WorldOf(*e).cameras) {
    // The strict comparison keeps the earlier listed camera when depths tie.
    if (!best || c->depth < best->depth) best = c;
    if (c->object().CompareTag("MainCamera") && (!tagged || c->depth < tagged->depth)) tagged = c;
  }
  return tagged ? tagged : best;
}

void Camera::VisitFields(FieldVisitor& f) {
  f("FieldOfView", fieldOfView);
  f("MinHorizontalFieldOfView", minHorizontalFieldOfView);
  f("NearClipPlane", nearClipPlane);
  f("FarClipPlane", farClipPlane);
  f("Rect", rect);
  f("Depth", depth);
  f("ClearFlags", clearFlags);
  f("BackgroundColor", backgroundColor);
  f("CullingMask", cullingMask);
}

void Camera::OnEnable() { ListAdd(WorldOf(engine()).cameras, this); }
void Camera::OnDisable() { ListRemove(WorldOf(engine()).cameras, this); }

}  // namespace wf
