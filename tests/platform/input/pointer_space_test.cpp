// Pointer positions from window coordinates into drawing-buffer pixels at the pixel ratios
// real screens have, in both orientations.
#include "platform/input/pointer_space.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

struct Screen {
  const char* name;
  Vec2 window;  // CSS pixels or points
  float ratio;  // device pixels per window unit
};

// Phones (2.625, 3, 4), a tablet (2), a laptop (1.5), a plain desktop (1).
const Screen kScreens[] = {
    {"desktop", {1280, 720}, 1.0f},          {"laptop", {1280, 800}, 1.5f},
    {"tablet portrait", {800, 1280}, 2.0f},  {"phone portrait", {412, 915}, 2.625f},
    {"phone landscape", {915, 412}, 2.625f}, {"phone portrait", {393, 852}, 3.0f},
    {"phone landscape", {852, 393}, 3.0f},   {"phone portrait", {360, 640}, 4.0f},
};

PointerSpace SpaceOf(const Screen& s) { return {s.window, s.window * s.ratio}; }

TEST(PointerSpaceTest, FingersAndTheMouseLandOnTheSamePixelAtEveryRatio) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(testing::Message() << s.name << " " << s.window.x << "x" << s.window.y << " @" << s.ratio);
    const PointerSpace space = SpaceOf(s);
    const Vec2 pixels = s.window * s.ratio;
    // A point a quarter in from the left and a fifth down from the top, in window units.
    const Vec2 at{s.window.x * 0.25f, s.window.y * 0.2f};
    const Vec2 want{pixels.x * 0.25f, pixels.y * 0.8f};  // origin bottom left
    const Vec2 mouse = space.MousePosition(at);
    const Vec2 finger = space.FingerPosition({0.25f, 0.2f});
    EXPECT_NEAR(mouse.x, want.x, 1e-3f);
    EXPECT_NEAR(mouse.y, want.y, 1e-3f);
    EXPECT_NEAR(finger.x, want.x, 1e-3f);
    EXPECT_NEAR(finger.y, want.y, 1e-3f);
    // The corners stay the corners: nothing lands off the screen or short of its edge.
    const Vec2 bottomRight = space.FingerPosition({1, 1});
    EXPECT_NEAR(bottomRight.x, pixels.x, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 0.0f, 1e-3f);
    const Vec2 topLeft = space.MousePosition({0, 0});
    EXPECT_NEAR(topLeft.x, 0.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, pixels.y, 1e-3f);
    // Movements scale the same way and turn y up.
    const Vec2 moved = space.MouseMotion({10, 4});
    EXPECT_NEAR(moved.x, 10 * s.ratio, 1e-3f);
    EXPECT_NEAR(moved.y, -4 * s.ratio, 1e-3f);
  }
}

TEST(PointerSpaceTest, ADrawingBufferScaledBelowTheDevicesRatioStillMapsExactly) {
  // A phone drawing at 1.6 pixels per CSS pixel (frame budget) instead of its 2.625, with
  // the buffer's sizes rounded to whole pixels.
  const PointerSpace space{{412, 915}, {659, 1464}};
  const Vec2 p = space.FingerPosition({0.5f, 0.5f});
  EXPECT_NEAR(p.x, 329.5f, 1e-3f);
  EXPECT_NEAR(p.y, 732.0f, 1e-3f);
  const Vec2 m = space.MousePosition({206, 457.5f});
  EXPECT_NEAR(m.x, p.x, 1e-3f);
  EXPECT_NEAR(m.y, p.y, 1e-3f);
}

TEST(PointerSpaceTest, UnknownSizesFallBackWithoutScaling) {
  // Before a window reports its sizes: positions pass through (nothing divides by zero).
  const PointerSpace none{{0, 0}, {0, 0}};
  EXPECT_EQ(none.Ratio(), (Vec2{1, 1}));
  EXPECT_EQ(none.MouseMotion({3, 4}), (Vec2{3, -4}));
  const PointerSpace windowOnly{{800, 600}, {0, 0}};
  EXPECT_EQ(windowOnly.MousePosition({100, 100}), (Vec2{100, 500}));
  EXPECT_EQ(windowOnly.FingerPosition({0.5f, 0.25f}), (Vec2{400, 450}));
}

}  // namespace
}  // namespace wf::test
