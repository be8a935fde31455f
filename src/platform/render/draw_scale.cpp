#include "platform/render/draw_scale.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

// Above the budget by this much a window counts as slow: a frame interval that misses one
// display refresh is about twice the budget, so a small overrun is noise, not a trend.
constexpr double kSlow = 1.2;
// Under this a window has room: every frame made its refresh.
constexpr double kRoomy = 1.06;
constexpr float kRaiseStep = 1.12f;
constexpr int kMaxRaiseAfter = 64;

}  // namespace

float DrawScaleGovernor::StartScale(float deviceRatio, Vec2 cssSize, const DrawScaleLimits& limits) {
  if (!(deviceRatio > 0.0f) || !std::isfinite(deviceRatio)) deviceRatio = 1.0f;
  if (deviceRatio <= limits.minScale) return deviceRatio;
  float s = std::min(deviceRatio, limits.maxScale);
  const float area = cssSize.x * cssSize.y;
  if (area > 0.0f) s = std::min(s, std::sqrt(limits.maxPixels / area));
  return std::max(s, limits.minScale);
}

DrawScaleGovernor::DrawScaleGovernor(float start, DrawScaleLimits limits)
    : limits_(limits), ceiling_(start), scale_(start) {}

void DrawScaleGovernor::Restart(float deviceRatio, Vec2 cssSize) {
  ceiling_ = scale_ = StartScale(deviceRatio, cssSize, limits_);
  raiseAfter_ = 4;
  Reset();
}

bool DrawScaleGovernor::SetCeiling(float ceiling) {
  ceiling_ = ceiling;
  if (scale_ <= ceiling_) return false;
  scale_ = ceiling_;
  Reset();
  return true;
}

void DrawScaleGovernor::Reset() {
  frames_ = 0;
  sumMs_ = 0.0;
  settle_ = 1;
  roomyWindows_ = 0;
}

bool DrawScaleGovernor::Observe(double frameMs) {
  if (!(frameMs > 0.0) || !std::isfinite(frameMs)) return false;
  // A frame after a pause (a hidden tab, a debugger) says nothing about drawing.
  frameMs = std::min(frameMs, 250.0);
  sumMs_ += frameMs;
  ++frames_;
  if (frames_ < limits_.window && (frames_ < 3 || sumMs_ < limits_.windowMs)) return false;
  const double mean = sumMs_ / frames_;
  frames_ = 0;
  sumMs_ = 0.0;
  if (settle_ > 0) {
    --settle_;
    return false;
  }
  if (sinceRaise_ >= 0) ++sinceRaise_;
  const float floor = std::min(limits_.minScale, ceiling_);
  if (mean > limits_.budgetMs * kSlow && scale_ > floor) {
    // Pixels cost about in proportion to their number, the square of the scale: aim at the
    // budget in one step, by at least 5% and at most 30%.
    const float step = std::clamp(float(std::sqrt(limits_.budgetMs / mean)), 0.7f, 0.95f);
    scale_ = std::max(floor, scale_ * step);
    // A raise that made frames slow again soon after is not tried again as soon.
    if (sinceRaise_ >= 0 && sinceRaise_ <= 2) raiseAfter_ = std::min(kMaxRaiseAfter, raiseAfter_ * 2);
    sinceRaise_ = -1;
    roomyWindows_ = 0;
    settle_ = 1;
    return true;
  }
  if (mean < limits_.budgetMs * kRoomy && scale_ < ceiling_) {
    if (++roomyWindows_ >= raiseAfter_) {
      scale_ = std::min(ceiling_, scale_ * kRaiseStep);
      roomyWindows_ = 0;
      sinceRaise_ = 0;
      settle_ = 1;
      return true;
    }
  } else {
    roomyWindows_ = 0;
  }
  return false;
}

}  // namespace wf
