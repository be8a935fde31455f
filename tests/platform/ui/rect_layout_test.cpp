/*
 * Checks the arithmetic behind interface layout: placing an anchored rectangle in its parent,
 * finding the size delta for a wanted size, testing whether a point is inside, and scaling a
 * canvas to the screen. The functions are called directly with plain values, so no engine, canvas
 * or fixture is needed.
 */
#include "platform/ui/rect_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wf {
namespace {

// localPosition is where the pivot lands in the parent's coordinates, while rect is measured from
// that pivot. A pivot at the bottom-left corner therefore gives a rect starting at (0, 0),
// wherever the element sits.
struct PlaceCase {
  const char* name;
  RectAnchoring anchoring;
  Vec2 localPosition;
  Rect rect;
};

// Parent rect of 800 x 600 centred on its pivot, as a canvas child sees its canvas.
constexpr Rect kParent{-400, -300, 800, 600};

// The size is the anchors' span plus the size delta. For the bottom strip that is 800 + 0 by 0 +
// 80; its pivot lands at y = -300 + 12 = -288, and its rect starts at x = -0.5 * 800 = -400. A
// delta of -40 on a full stretch leaves 20 on each side.
TEST(RectLayout, PlacesAnchoredRectanglesInTheirParent) {
  const PlaceCase cases[] = {
      {"point anchors at the centre",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}},
       {10, 20},
       {-50, -25, 100, 50}},
      {"bottom-left corner, pivot at its own corner",
       {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {40, 30}},
       {-395, -295},
       {0, 0, 40, 30}},
      {"top-right corner, pivot top-right",
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 30}},
       {390, 290},
       {-40, -30, 40, 30}},
      {"full stretch with a margin of 20",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}},
       {0, 0},
       {-380, -280, 760, 560}},
      {"horizontal strip along the bottom, pivot at its bottom",
       {{0, 0}, {1, 0}, {0.5f, 0}, {0, 12}, {0, 80}},
       {0, -288},
       {-400, 0, 800, 80}},
      {"stretched with an off-centre pivot",
       {{0.25f, 0}, {0.75f, 1}, {0, 1}, {0, 0}, {0, 0}},
       {-200, 300},
       {0, -600, 400, 600}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RectPlacement p = PlaceRect(kParent, c.anchoring);
    EXPECT_FLOAT_EQ(p.localPosition.x, c.localPosition.x);
    EXPECT_FLOAT_EQ(p.localPosition.y, c.localPosition.y);
    EXPECT_FLOAT_EQ(p.rect.x, c.rect.x);
    EXPECT_FLOAT_EQ(p.rect.y, c.rect.y);
    EXPECT_FLOAT_EQ(p.rect.width, c.rect.width);
    EXPECT_FLOAT_EQ(p.rect.height, c.rect.height);
  }
}

TEST(RectLayout, SizeDeltaForGivesBackTheRequestedSize) {
  RectAnchoring a;
  a.anchorMin = {0.1f, 0};
  a.anchorMax = {0.6f, 1};
  // The anchors must be set first, because the delta depends on their span. Here they span 0.5 *
  // 800 = 400 by 600, so 300 x 120 needs a delta of (-100, -480). PlaceRect must then get a parent
  // of the same size.
  a.sizeDelta = SizeDeltaFor({300, 120}, kParent.Size(), a);
  const RectPlacement p = PlaceRect(kParent, a);
  EXPECT_FLOAT_EQ(p.rect.width, 300);
  EXPECT_FLOAT_EQ(p.rect.height, 120);
}

TEST(RectLayout, ContainsIsHalfOpenSoTouchingRectsNeverShareAPoint) {
  // The minimum edges belong to a rect and the maximum edges do not, so a point on the shared edge
  // x = 10 hits exactly one of two neighbours.
  const Rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
  const Vec2 edge{10, 5};
  EXPECT_FALSE(left.Contains(edge));
  EXPECT_TRUE(right.Contains(edge));
  EXPECT_TRUE(left.Contains({0, 0}));
  EXPECT_FALSE(left.Contains({5, 10}));
  EXPECT_FALSE(Rect(0, 0, 0, 10).Contains({0, 5}));  // an empty rect holds nothing
}

// match 0 takes the width ratio and 1 the height ratio. In between they blend as powers: ratios 2
// and 1 at 0.5 give sqrt(2), about 1.414, where a plain average would give 1.5. A zero screen or
// reference size falls back to 1.
TEST(RectLayout, CanvasScaleFactorBlendsWidthAndHeightRatios) {
  struct Case {
    Vec2 screen, reference;
    float match, expected;
  } cases[] = {
      {{1920, 1080}, {1920, 1080}, 0.5f, 1.0f},
      {{1280, 720}, {1920, 1080}, 0.0f, 2.0f / 3.0f},
      {{3840, 1080}, {1920, 1080}, 0.0f, 2.0f},             // width only
      {{3840, 1080}, {1920, 1080}, 1.0f, 1.0f},             // height only
      {{3840, 1080}, {1920, 1080}, 0.5f, std::sqrt(2.0f)},  // geometric mean
      {{0, 0}, {1920, 1080}, 0.5f, 1.0f},                   // minimised window
      {{800, 600}, {0, 0}, 0.5f, 1.0f},                     // unset reference
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
    EXPECT_NEAR(CanvasScaleFactor(c.screen, c.reference, c.match), c.expected, 1e-5f);
  }
}

}  // namespace
}  // namespace wf
