// The page's drawing-buffer scale (browser build only): SDL sizes the canvas's buffer from the
// window's devicePixelRatio, which the page lets the game set (web/index.html). This picks the
// scale for the frame budget and hands it to SDL; touch and pointer positions follow through
// the window's drawable size.
#pragma once

#include <chrono>

#include "platform/render/draw_scale.h"

namespace wf {

class CanvasScaler {
 public:
  /// Sets the starting scale; call before the window exists so its first buffer has it.
  CanvasScaler();
  /// Once per drawn frame: measures the interval since the last and adapts.
  void Frame();
  float scale() const { return scale_; }

 private:
  void Apply(float scale, bool resize);

  DrawScaleGovernor governor_;
  float fixed_ = 0.0f;  ///< a scale the page asked for (?dpr=N); 0 = adapt
  float deviceRatio_ = 1.0f;
  Vec2 css_{0, 0};
  float scale_ = 1.0f;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace wf
