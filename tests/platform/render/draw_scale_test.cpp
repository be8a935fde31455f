// The drawing-buffer scale a phone's page draws at: where it starts for real screens, and how
// it follows the frame time.
#include "platform/render/draw_scale.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(DrawScaleTest, StartsAtTheScreensRatioCappedWherePixelsStopPaying) {
  struct Case {
    const char* name;
    float ratio;
    Vec2 css;
    float want;
  };
  const Case cases[] = {
      {"desktop", 1.0f, {1280, 720}, 1.0f},
      {"old phone", 1.5f, {360, 640}, 1.5f},
      {"phone 2.625 portrait", 2.625f, {412, 915}, 2.0f},
      {"phone 3 landscape", 3.0f, {852, 393}, 2.0f},
      {"phone 4", 4.0f, {360, 780}, 2.0f},
      // A large tablet is held to the pixel budget (2.4 Mpx over its 1024 x 1366).
      {"tablet", 2.0f, {1024, 1366}, 1.3099f},
      // A zoomed-out desktop page reports less than one device pixel per CSS pixel: kept.
      {"zoomed out", 0.8f, {1600, 900}, 0.8f},
      {"nonsense ratio", 0.0f, {400, 800}, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DrawScaleGovernor::StartScale(c.ratio, c.css), c.want, 1e-3f) << c.name;
}

/// Decisions every 30 frames however long they take, so a test counts in windows.
DrawScaleLimits ByFrames() {
  DrawScaleLimits l;
  l.windowMs = 1e12;
  return l;
}

/// Feeds `windows` windows of 30 frames of `ms` each; returns the scale after.
float Feed(DrawScaleGovernor& g, double ms, int windows) {
  for (int i = 0; i < windows * 30; ++i) g.Observe(ms);
  return g.scale();
}

TEST(DrawScaleTest, LowersWhileFramesRunLongDownToOnePixelPerCssPixel) {
  DrawScaleGovernor g(2.0f, ByFrames());
  // Frames of 180 ms (a slow phone at full resolution): down by the largest step at each
  // decision (a window to decide, one to let the change settle), never below 1.
  EXPECT_FLOAT_EQ(Feed(g, 180.0, 2), 1.4f);
  EXPECT_FLOAT_EQ(Feed(g, 180.0, 2), 1.0f);
  EXPECT_FLOAT_EQ(Feed(g, 180.0, 20), 1.0f);
  // Frames that just miss every other refresh count as slow; one overrun frame does not.
  DrawScaleGovernor h(2.0f, ByFrames());
  EXPECT_LT(Feed(h, 33.3, 3), 2.0f);
  DrawScaleGovernor k(2.0f, ByFrames());
  for (int i = 0; i < 300; ++i) k.Observe(i % 30 == 0 ? 40.0 : 16.7);
  EXPECT_FLOAT_EQ(k.scale(), 2.0f);
}

TEST(DrawScaleTest, SlowFramesAreJudgedWithinAboutASecond) {
  // At 180 ms a frame, 30 frames would take 5 s of a barely playable game before the first
  // step down: half a second of frames decides instead.
  DrawScaleGovernor g(2.0f);
  int frames = 0;
  while (g.scale() == 2.0f && frames < 100) {
    g.Observe(180.0);
    ++frames;
  }
  EXPECT_LE(frames * 180, 1100);
}

TEST(DrawScaleTest, RaisesWhenThereIsRoomButNotAboveItsStart) {
  DrawScaleGovernor g(2.0f, ByFrames());
  Feed(g, 60.0, 10);
  const float low = g.scale();
  ASSERT_LT(low, 1.9f);
  // Frames back at the display's rate: up again, step by step, to the start and no further.
  Feed(g, 16.6, 100);
  EXPECT_FLOAT_EQ(g.scale(), 2.0f);
  // Frames in between (room, but not a frame at the refresh rate): the scale stays.
  DrawScaleGovernor h(2.0f, ByFrames());
  Feed(h, 60.0, 10);
  const float held = h.scale();
  EXPECT_FLOAT_EQ(Feed(h, 19.0, 100), held);
}

TEST(DrawScaleTest, ARaiseThatMakesFramesSlowIsTriedLessOften) {
  // A phone that keeps its refresh at 1.3 and misses it above: the scale may probe upwards
  // but spends most of the time where frames are on time.
  DrawScaleGovernor g(2.0f, ByFrames());
  Feed(g, 60.0, 10);
  int slowWindows = 0;
  for (int w = 0; w < 400; ++w) {
    const double ms = g.scale() > 1.3f ? 30.0 : 16.6;
    slowWindows += ms > 20 ? 1 : 0;
    Feed(g, ms, 1);
  }
  EXPECT_LT(slowWindows, 40);
  EXPECT_LE(g.scale(), 1.5f);
}

TEST(DrawScaleTest, ARotationOrResizeCapsTheScaleAndPausesAreIgnored) {
  DrawScaleGovernor g(2.0f, ByFrames());
  EXPECT_TRUE(g.SetCeiling(1.5f));
  EXPECT_FLOAT_EQ(g.scale(), 1.5f);
  EXPECT_FALSE(g.SetCeiling(2.0f));  // a higher ceiling leaves the scale until there is room
  EXPECT_FLOAT_EQ(g.scale(), 1.5f);
  // A hidden tab's one long frame is clamped and averaged away; nonsense intervals are dropped.
  g.Observe(5000.0);
  g.Observe(-1.0);
  EXPECT_FLOAT_EQ(Feed(g, 16.6, 1), 1.5f);
  g.Restart(3.0f, {393, 852});
  EXPECT_FLOAT_EQ(g.scale(), 2.0f);
}

}  // namespace
}  // namespace wf::test
