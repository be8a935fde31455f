#include "platform/render/canvas_scale_web.h"

#ifdef __EMSCRIPTEN__
#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/log/log.h"

// The JavaScript inside EM_JS is not C++: the formatter would break its operators.
// clang-format off
// The screen's own ratio, whatever the game set devicePixelRatio to.
EM_JS(double, wf_real_pixel_ratio, (), {
  return (typeof Module.wfRealPixelRatio === 'function' ? Module.wfRealPixelRatio() : window.devicePixelRatio) || 1;
});
EM_JS(double, wf_fixed_draw_scale, (), { return Module.wfFixedDrawScale > 0 ? Module.wfFixedDrawScale : 0; });
// SDL reads the ratio again, resizes the buffer and reports the new size, on a resize event.
EM_JS(void, wf_set_draw_scale, (double scale, int resize), {
  Module.wfDrawScale = scale;
  if (resize) window.dispatchEvent(new Event('resize'));
});
// clang-format on

namespace wf {
namespace {

Vec2 CanvasCssSize() {
  double w = 0, h = 0;
  if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS) return {0, 0};
  return {float(w), float(h)};
}

}  // namespace

CanvasScaler::CanvasScaler() {
  fixed_ = float(wf_fixed_draw_scale());
  deviceRatio_ = float(wf_real_pixel_ratio());
  css_ = CanvasCssSize();
  governor_.Restart(deviceRatio_, css_);
  Apply(fixed_ > 0 ? std::min(fixed_, deviceRatio_) : governor_.scale(), false);
  log::Info("[Render] drawing buffer at {0:.3g} pixels per CSS pixel (the screen has {1:.3g})", scale_,
            deviceRatio_);
}

void CanvasScaler::Apply(float scale, bool resize) {
  scale_ = scale;
  wf_set_draw_scale(scale, resize ? 1 : 0);
}

void CanvasScaler::Frame() {
  const auto now = std::chrono::steady_clock::now();
  const double ms = last_.time_since_epoch().count() == 0
                        ? 0.0
                        : std::chrono::duration<double, std::milli>(now - last_).count();
  last_ = now;
  const float ratio = float(wf_real_pixel_ratio());
  if (fixed_ > 0) {
    if (ratio != deviceRatio_) {
      deviceRatio_ = ratio;
      Apply(std::min(fixed_, ratio), true);
    }
    return;
  }
  // Another screen or a zoom: start again from its ratio. A rotation or a resize keeps the
  // scale found so far unless the new size caps it lower.
  const Vec2 css = CanvasCssSize();
  if (ratio != deviceRatio_) {
    deviceRatio_ = ratio;
    css_ = css;
    governor_.Restart(ratio, css);
    Apply(governor_.scale(), true);
    return;
  }
  if (css != css_) {
    css_ = css;
    if (governor_.SetCeiling(DrawScaleGovernor::StartScale(ratio, css))) Apply(governor_.scale(), true);
    return;
  }
  if (governor_.Observe(ms)) {
    Apply(governor_.scale(), true);
    log::Info("[Render] drawing buffer now at {0:.3g} pixels per CSS pixel", scale_);
  }
}

}  // namespace wf

#else

namespace wf {
CanvasScaler::CanvasScaler() = default;
void CanvasScaler::Frame() {}
void CanvasScaler::Apply(float scale, bool) { scale_ = scale; }
}  // namespace wf

#endif
