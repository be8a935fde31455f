/*
 * Answers interface code's questions about the screen, projects world points and keeps the lists
 * of canvases and world labels. Size, density and projection each try a value set by hand first
 * and fall back to the render module or main camera. The lists hold pointers that components add
 * and remove and that this class does not own.
 */
#include "platform/ui/ui_context.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"

namespace wf {

UiContext& UiContext::Of(Engine& engine) { return engine.Statics<UiContext>(); }

UiContext* UiContext::Current() {
  Engine* e = Engine::Current();
  return e ? &Of(*e) : nullptr;
}

Vec2 UiContext::ScreenSize() const {
  // Both sides must be positive for the set size to count: 800 by 0 still falls back.
  if (screenSize_.x > 0 && screenSize_.y > 0) return screenSize_;
  const ScreenInfo& s = Screen();
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

float UiContext::PixelsPerPoint() const {
  if (pixelsPerPoint_ > 0) return pixelsPerPoint_;
  const float ppp = Screen().pixelsPerPoint;
  return ppp > 0 ? ppp : 1.0f;
}

bool UiContext::ProjectToScreen(const Vec3& world, Vec2& screen) const {
  if (worldToScreen_) return worldToScreen_(world, screen);
  const Camera* cam = Camera::Main();
  if (!cam) return false;
  const Vec3 p = cam->WorldToScreenPoint(world);
  // Written as a negation so that a NaN depth fails too.
  if (!(p.z > cam->nearClipPlane)) return false;
  screen = {p.x, p.y};
  return true;
}

const std::vector<Canvas*>& UiContext::Canvases() {
  // Sorted on every call: sort orders may change at run time, and canvases are few.
  std::stable_sort(canvases_.begin(), canvases_.end(),
                   [](const Canvas* a, const Canvas* b) { return a->SortOrder < b->SortOrder; });
  // This is the live list, so adding or removing a canvas while looping over it breaks the loop.
  return canvases_;
}

void UiContext::LayoutAll() {
  for (Canvas* c : Canvases())
    if (c->IsRootCanvas()) c->Layout(ScreenSize());
}

void UiContext::AddCanvas(Canvas* c) {
  // A repeated add is ignored, so a canvas is not laid out twice.
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}
void UiContext::RemoveCanvas(Canvas* c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
}
void UiContext::AddWorldText(WorldText* t) {
  if (std::find(worldTexts_.begin(), worldTexts_.end(), t) == worldTexts_.end()) worldTexts_.push_back(t);
}
void UiContext::RemoveWorldText(WorldText* t) {
  worldTexts_.erase(std::remove(worldTexts_.begin(), worldTexts_.end(), t), worldTexts_.end());
}

}  // namespace wf
