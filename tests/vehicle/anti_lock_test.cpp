// The anti-lock's rule for one wheel: what it passes, what it caps and how it backs off.
#include "vehicle/anti_lock.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// A car wheel at speed carrying 4 kN on a tyre whose peak is 1.0 at 12 % slip, 0.32 m radius:
// its peak braking torque is 1280 N·m.
AntiLockWheel Rolling(float requested, float slip = -0.05f) {
  AntiLockWheel w;
  w.requestedTorque = requested;
  w.roadSpeed = 20.0f;
  w.grounded = true;
  w.load = 4000.0f;
  w.peakFriction = 1.0f;
  w.peakSlip = 0.12f;
  w.slip = slip;
  w.radius = 0.32f;
  return w;
}

TEST(AntiLockTest, PassesWhatTheTyreCanTakeAndCapsTheRest) {
  constexpr float kDt = 0.02f;
  struct Case {
    const char* what;
    AntiLockWheel wheel;
    float expected;
  } const cases[] = {
      {"a light pedal", Rolling(500), 500},
      {"a hard pedal is held under the peak", Rolling(3000), AntiLock::kPeakShare * 1280.0f},
      {"walking pace brakes unmodulated",
       [] {
         AntiLockWheel w = Rolling(3000);
         w.roadSpeed = 1.0f;
         return w;
       }(),
       3000},
      {"a wheel in the air is not braked",
       [] {
         AntiLockWheel w = Rolling(3000);
         w.grounded = false;
         return w;
       }(),
       0},
  };
  for (const Case& c : cases) {
    AntiLock abs;
    EXPECT_NEAR(abs.Modulate(c.wheel, kDt), c.expected, 0.5f) << c.what;
  }
}

TEST(AntiLockTest, BacksOffWhileTheWheelSlipsPastThePeakAndBuildsUpAgain) {
  constexpr float kDt = 0.02f;
  AntiLock abs;
  const float free = abs.Modulate(Rolling(3000), kDt);
  float last = free;
  for (int i = 0; i < 3; ++i) {
    const float t = abs.Modulate(Rolling(3000, -0.4f), kDt);
    EXPECT_LT(t, last) << "step " << i << " of slipping";
    last = t;
  }
  // Never let go entirely.
  for (int i = 0; i < 50; ++i) last = abs.Modulate(Rolling(3000, -0.9f), kDt);
  EXPECT_NEAR(last, AntiLock::kLeastShare * free, 1.0f);
  // Rolling freely again: back to the full cap within half a second.
  for (int i = 0; i < 25; ++i) last = abs.Modulate(Rolling(3000), kDt);
  EXPECT_NEAR(last, free, 0.5f);
}

}  // namespace
}  // namespace wf::test
