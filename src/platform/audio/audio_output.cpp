/*
 * Turns elapsed time into frame counts by rounding the running total, so rounding errors do not
 * add up.
 */
#include "platform/audio/audio_output.h"

#include <cmath>

namespace wf {

int ClockedOutput::FramesFor(double seconds) {
  if (!(seconds > 0.0)) return 0;
  elapsed_ += seconds;
  // At 100 Hz, steps of 0.004 s total 0.4, 0.8 and 1.2 frames, giving 0, 1 and 0.
  const int64_t target = static_cast<int64_t>(std::llround(elapsed_ * rate_));
  const int64_t n = target - frames_;
  frames_ = target;
  return n > 0 ? static_cast<int>(n) : 0;
}

}  // namespace wf
