// A paused game stands still while its menus keep their clock.
#include <gtest/gtest.h>

#include "platform/time/time.h"

namespace wf {
namespace {

// Drains the fixed steps that one frame owes and returns how many there were; EndFixedStep closes
// each step before NextFixedStep is asked again.
int RunFrame(Time& t, float dt) {
  t.BeginFrame(dt);
  int steps = 0;
  while (t.NextFixedStep()) {
    ++steps;
    t.EndFixedStep();
  }
  return steps;
}

TEST(Pause, GameTimeAndFixedStepsStopWhileUnscaledTimeAndTheTimelineRunOn) {
  Time t;
  t.SetTimeScale(0.5f);
  for (int i = 0; i < 10; ++i) RunFrame(t, 0.04f);  // 0.2 s of game time at half speed
  const double game = t.TimeD();
  const double unscaled = t.UnscaledTime();
  const double timeline = t.TimelineD();

  t.SetPaused(true);
  int steps = 0;
  // 25 frames of 0.04 s make 1.0 s, the amount by which the unscaled clock and the timeline must
  // grow below.
  for (int i = 0; i < 25; ++i) steps += RunFrame(t, 0.04f);
  EXPECT_EQ(steps, 0) << "no physics step while paused";
  EXPECT_EQ(t.TimeD(), game);
  EXPECT_EQ(t.DeltaTime(), 0.0f);
  EXPECT_NEAR(t.UnscaledTime() - unscaled, 1.0, 1e-6);
  EXPECT_NEAR(t.TimelineD() - timeline, 1.0, 1e-6) << "scripts and timed runs go on through a pause";
  EXPECT_EQ(t.TimeScale(), 0.5f) << "the time scale is kept";

  t.SetPaused(false);
  steps = 0;
  for (int i = 0; i < 10; ++i) steps += RunFrame(t, 0.04f);
  EXPECT_NEAR(t.TimeD() - game, 0.2, 1e-6) << "play resumes at the speed it had";
  // Each frame adds 0.04 * 0.5 = 0.02 s of game time, so ten steps in ten frames also show that no
  // backlog built up during the pause.
  EXPECT_EQ(steps, 10);
}

}  // namespace
}  // namespace wf
