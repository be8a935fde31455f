#include "platform/time/time.h"

#include <algorithm>

namespace wf {

void Time::BeginFrame(float unscaledDelta) {
  unscaledDelta = std::max(0.0f, unscaledDelta);
  unscaledDeltaTime_ = unscaledDelta;
  unscaledTime_ += unscaledDelta;
  deltaTime_ = paused_ ? 0.0f : std::min(unscaledDelta, maximumDeltaTime_) * timeScale_;
  time_ += deltaTime_;
  if (paused_) pausedSeconds_ += std::min(unscaledDelta, maximumDeltaTime_);
  ++frameCount_;
}

bool Time::NextFixedStep() {
  // A tolerance of a thousandth of a step keeps float rounding from skipping a step when
  // the frame length equals the fixed step.
  if (fixedTime_ + fixedDeltaTime_ > time_ + fixedDeltaTime_ * 0.001) return false;
  fixedTime_ += fixedDeltaTime_;
  inFixedStep_ = true;
  return true;
}

}  // namespace wf
