// Per-engine state of the interface: the screen size the canvases lay out against, the
// fonts and glyph atlas, the enabled canvases, world-space labels and event system, and the
// projection of world points to the screen that world-space labels use.
//
// The screen size follows the render module's screen (the window, or its nominal headless
// size) unless a size is set here, as tests do.
#pragma once

#include <functional>
#include <vector>

#include "platform/math/vec.h"
#include "platform/ui/font.h"

namespace wf {

class Engine;
class Canvas;
class WorldText;
class EventSystem;

class UiContext {
 public:
  /// The context of an engine (created on first use).
  static UiContext& Of(Engine& engine);
  /// The context of the current engine; nullptr when there is none.
  static UiContext* Current();

  /// Screen size, pixels: the size set here, else the render module's screen.
  Vec2 ScreenSize() const;
  /// Fixes the size (headless runs, tests); a zero size follows the render module again.
  void SetScreenSize(Vec2 pixels) { screenSize_ = pixels; }

  /// Screen pixels per point (CSS pixel in a browser): the set value, else the render
  /// module's screen's.
  float PixelsPerPoint() const;
  void SetPixelsPerPoint(float ppp) { pixelsPerPoint_ = ppp; }

  FontLibrary& Fonts() { return fonts_; }

  /// Enabled canvases sorted by sort order (stable: equal orders keep enabling order).
  const std::vector<Canvas*>& Canvases();
  const std::vector<WorldText*>& WorldTexts() const { return worldTexts_; }

  /// Lays out every enabled canvas for the current screen size.
  void LayoutAll();

  /// World point to screen pixels (origin bottom-left, y up) by the main camera; false when
  /// the point is behind the camera or there is no camera. Set by the renderer; tests may set
  /// their own projection.
  using WorldToScreen = std::function<bool(const Vec3& world, Vec2& screen)>;
  void SetWorldToScreen(WorldToScreen fn) { worldToScreen_ = std::move(fn); }
  /// Without a projection set, the main camera's.
  bool ProjectToScreen(const Vec3& world, Vec2& screen) const;

  // Used by the components themselves.
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddWorldText(WorldText* t);
  void RemoveWorldText(WorldText* t);
  EventSystem* currentEventSystem = nullptr;

 private:
  Vec2 screenSize_{0, 0};
  float pixelsPerPoint_ = 0.0f;
  FontLibrary fonts_;
  std::vector<Canvas*> canvases_;
  std::vector<WorldText*> worldTexts_;
  WorldToScreen worldToScreen_;
};

}  // namespace wf
