#include "vehicle/anti_lock.h"

#include <algorithm>
#include <cmath>

namespace wf {

float AntiLock::Modulate(const AntiLockWheel& w, float dt) {
  const float requested = std::max(w.requestedTorque, 0.0f);
  if (requested <= 0.0f || w.roadSpeed < kMinSpeed) {
    share_ = std::min(1.0f, share_ + kRecoverRate * dt);
    return requested;
  }
  // Braked past the peak of the curve: the wheel is on its way to locking.
  if (w.slip < -1.5f * w.peakSlip)
    share_ = std::max(kLeastShare, share_ * kBackOff);
  else
    share_ = std::min(1.0f, share_ + kRecoverRate * dt);
  // A wheel in the air has no grip to keep: it rolls on and lands turning.
  const float grip = w.grounded ? w.peakFriction * std::max(w.load, 0.0f) * w.radius : 0.0f;
  return std::min(requested, kPeakShare * share_ * grip);
}

}  // namespace wf
