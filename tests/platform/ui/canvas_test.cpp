/*
 * Checks where UI elements land on an 800x600 screen and which points of an image count as
 * covered. The canvas tests add elements by anchor, position, size and optional parent, run a
 * layout, then compare screen rectangles measured in pixels with y going up. A layout has to run
 * before the first rectangle is read; after that, a moved parent or a reactivated element needs no
 * further pass. The coverage tests use no canvas: they configure an Image directly and ask it
 * about normalised points.
 */
#include <gtest/gtest.h>

#include "platform/scene/transform.h"
#include "platform/ui/ui_fixture.h"

namespace wf::test {
namespace {

// The x and y of a screen rectangle are its lower left corner. The tolerance of a thousandth of a
// pixel absorbs float rounding in anchors and scale factors.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

using CanvasTest = UiTest;

TEST_F(CanvasTest, ElementsSitAtTheirAnchorsInScreenPixels) {
  Image* corner = Add("Corner", {1, 1}, {-60, -40}, {100, 50});
  Image* centre = Add("Centre", {0.5f, 0.5f}, {0, 0}, {200, 100});
  canvas->Relayout();
  // The anchor (1, 1) is the screen's top right, so the pivot lies at (800 - 60, 600 - 40) = (740,
  // 560). The pivot is the element's middle, and taking off half the size, (50, 25), gives the
  // corner (690, 535).
  ExpectRect(corner->rectTransform()->ScreenRect(), 690, 535, 100, 50);
  ExpectRect(centre->rectTransform()->ScreenRect(), 300, 250, 200, 100);
  // The element's own position is its pivot on the screen.
  const Vec3 p = corner->transform().Position();
  EXPECT_NEAR(p.x, 740, 1e-3f);
  EXPECT_NEAR(p.y, 560, 1e-3f);
}

TEST_F(CanvasTest, ChildrenLayOutInsideTheirParentAndFollowIt) {
  Image* panel = Add("Panel", {0, 0}, {150, 100}, {300, 200});
  Object* po = &panel->object();
  Image* bar = Add("Bar", {0, 1}, {0, 0}, {0, 0}, po);
  RectTransform* brt = bar->rectTransform();
  brt->SetAnchorMax({1, 1});  // a strip across the top of the panel
  brt->SetPivot({0.5f, 1});
  brt->SetSizeDelta({-20, 30});  // 10 units of margin each side, 30 high
  canvas->Relayout();
  // The panel covers (0, 0) to (300, 200). With the anchors spread over its full width, the size
  // delta is added to that width: 300 - 20 = 280. The pivot at the top middle sits at (150, 200),
  // so the bar starts at x = 150 - 140 = 10 and y = 200 - 30 = 170.
  ExpectRect(brt->ScreenRect(), 10, 170, 280, 30);

  // Moving the panel moves the bar at once, without waiting for the next layout.
  panel->rectTransform()->SetAnchoredY(300);
  // The panel is 200 high with its middle now at 300, so its top edge is at 400 and the bar starts
  // at 400 - 30 = 370.
  ExpectRect(brt->ScreenRect(), 10, 370, 280, 30);
}

TEST_F(CanvasTest, ScaleWithScreenSizeKeepsProportions) {
  canvas->ScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->ReferenceResolution = {400, 300};
  // Both axes give the same ratio here (800 / 400 and 600 / 300 are both 2), so the expected
  // factor does not depend on how the match value blends width with height.
  canvas->MatchWidthOrHeight = 0.5f;
  Image* img = Add("Box", {0, 0}, {50, 50}, {100, 100});
  canvas->Layout({800, 600});
  EXPECT_FLOAT_EQ(canvas->CurrentScaleFactor(), 2.0f);
  ExpectRect(img->rectTransform()->ScreenRect(), 0, 0, 200, 200);
  canvas->Layout({1600, 1200});
  // The ratio is now 1600 / 400 = 4, so the box of 100 units covers 400 pixels. Its middle moves
  // to 50 * 4 = 200, which keeps its lower left corner at the origin.
  ExpectRect(img->rectTransform()->ScreenRect(), 0, 0, 400, 400);
  EXPECT_NEAR(img->rectTransform()->PixelsPerUnit(), 4.0f, 1e-4f);
}

TEST_F(CanvasTest, ScreenSizeFollowsTheContextOnEachLayout) {
  // Once its anchors span the whole parent, a size of zero means no difference from the parent, so
  // the element takes exactly the screen's size.
  Image* full = Add("Full", {0, 0}, {0, 0}, {0, 0});
  full->rectTransform()->SetAnchorMax({1, 1});
  ui().SetScreenSize({1024, 768});
  // The new size is only stored in the context until a layout reads it, and this test lays out
  // through the context instead of passing a size to the canvas.
  ui().LayoutAll();
  ExpectRect(full->rectTransform()->ScreenRect(), 0, 0, 1024, 768);
}

TEST_F(CanvasTest, RotatedElementsHitTestInTheirOwnAxes) {
  // A thin needle 200 long, pivot at its bottom, turned 90 degrees to the left (about z).
  Image* needle = Add("Needle", {0.5f, 0.5f}, {0, 0}, {10, 200});
  RectTransform* rt = needle->rectTransform();
  rt->SetPivot({0.5f, 0});
  needle->transform().SetLocalRotation(Quat::Euler({0, 0, 90}));
  canvas->Relayout();
  // The turn carries the needle's upward direction to the left around the pivot at (400, 300). It
  // now covers x from 200 to 400 and y from 295 to 305, which holds (250, 300) but not (400, 450).
  EXPECT_TRUE(rt->ContainsScreenPoint({400 - 150, 300}));   // points left now
  EXPECT_FALSE(rt->ContainsScreenPoint({400, 300 + 150}));  // no longer up
  // ScreenRect gives the upright box around the turned element, so width and height have swapped:
  // 200 by 10.
  const Rect bounds = rt->ScreenRect();
  EXPECT_NEAR(bounds.width, 200, 1e-2f);
  EXPECT_NEAR(bounds.height, 10, 1e-2f);
}

TEST_F(CanvasTest, InactiveElementsAreNotCollectedButKeepTheirLayout) {
  Image* a = Add("A", {0.5f, 0.5f}, {0, 0}, {10, 10});
  Image* b = Add("B", {0.5f, 0.5f}, {100, 0}, {10, 10});
  b->object().SetActive(false);
  // This layout runs while B is inactive and is the only one in the test, so B's rectangle at the
  // end shows that inactive elements are laid out too.
  canvas->Relayout();
  std::vector<Graphic*> drawn;
  canvas->CollectGraphics(drawn);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], a);
  // Shown again, it is already where its anchors put it.
  b->object().SetActive(true);
  // The middle is at (400 + 100, 300), and half of the 10 by 10 size comes off each axis.
  ExpectRect(b->rectTransform()->ScreenRect(), 495, 295, 10, 10);
}

// A point is covered only if it lies inside the shape and, for a Filled image, also inside the
// filled part. Each row fixes one combination and one point close enough to a boundary to tell the
// two sides apart.
TEST(ImageCoverage, ShapesAndFillsFollowTheirRules) {
  struct Case {
    const char* name;
    ImageShape shape;
    ImageType type;
    FillMethod method;
    // The meaning depends on the fill method. In these rows 0 is left and 1 is right for
    // horizontal, 0 is bottom and 1 is top for vertical, and for radial 0 is bottom and 2 is top.
    int origin;
    bool clockwise;
    float amount;
    // Runs from 0 to 1 on both axes with (0, 0) at the bottom left. A quarter filled from the
    // right therefore starts at x = 0.75, taking in 0.8 and leaving out 0.7.
    Vec2 point;  // normalised
    bool covered;
  } cases[] = {
      {"rectangle corner",
       ImageShape::Rectangle,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       1,
       {0.01f, 0.99f},
       true},
      {"circle corner is outside",
       ImageShape::Circle,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       1,
       {0.05f, 0.05f},
       false},
      {"circle edge midpoint",
       ImageShape::Circle,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       1,
       {0.02f, 0.5f},
       true},
      {"ring hole",
       ImageShape::Ring,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       1,
       {0.5f, 0.5f},
       false},
      {"ring band",
       ImageShape::Ring,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       1,
       {0.5f, 0.97f},
       true},
      {"rounded corner cut",
       ImageShape::RoundedRectangle,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       1,
       {0.005f, 0.005f},
       false},
      {"rounded edge kept",
       ImageShape::RoundedRectangle,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       1,
       {0.005f, 0.5f},
       true},
      {"fill is ignored when simple",
       ImageShape::Rectangle,
       ImageType::Simple,
       FillMethod::Horizontal,
       0,
       true,
       0,
       {0.9f, 0.5f},
       true},
      {"horizontal from left, inside",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Horizontal,
       0,
       true,
       0.5f,
       {0.49f, 0.5f},
       true},
      {"horizontal from left, outside",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Horizontal,
       0,
       true,
       0.5f,
       {0.51f, 0.5f},
       false},
      {"horizontal from right",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Horizontal,
       1,
       true,
       0.25f,
       {0.8f, 0.5f},
       true},
      {"horizontal from right, left part empty",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Horizontal,
       1,
       true,
       0.25f,
       {0.7f, 0.5f},
       false},
      {"vertical from bottom",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Vertical,
       0,
       true,
       0.3f,
       {0.5f, 0.2f},
       true},
      {"vertical from top",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Vertical,
       1,
       true,
       0.3f,
       {0.5f, 0.2f},
       false},
      // Radial from the bottom, clockwise: the first quarter is the bottom-left quadrant.
      {"radial quarter covers lower left",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Radial360,
       0,
       true,
       0.25f,
       {0.2f, 0.3f},
       true},
      {"radial quarter misses lower right",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Radial360,
       0,
       true,
       0.25f,
       {0.8f, 0.3f},
       false},
      {"radial anticlockwise quarter covers lower right",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Radial360,
       0,
       false,
       0.25f,
       {0.8f, 0.3f},
       true},
      {"radial half from the top, clockwise, right side",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Radial360,
       2,
       true,
       0.5f,
       {0.8f, 0.5f},
       true},
      {"radial half from the top, clockwise, left side",
       ImageShape::Rectangle,
       ImageType::Filled,
       FillMethod::Radial360,
       2,
       true,
       0.5f,
       {0.2f, 0.5f},
       false},
      {"radial empty",
       ImageShape::Ring,
       ImageType::Filled,
       FillMethod::Radial360,
       0,
       true,
       0,
       {0.5f, 0.02f},
       false},
      {"radial full",
       ImageShape::Ring,
       ImageType::Filled,
       FillMethod::Radial360,
       0,
       true,
       1,
       {0.5f, 0.02f},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img;
    img.SetShape(c.shape);
    img.SetType(c.type);
    img.SetFillMethod(c.method);
    img.SetFillOrigin(c.origin);
    img.SetFillClockwise(c.clockwise);
    img.SetFillAmount(c.amount);
    // On the 200 pixel square, the point (0.005, 0.005) is (1, 1) in pixels. It lies about 26.9
    // from the corner's arc centre at (20, 20), beyond the radius of 20, and so is cut off.
    img.SetCornerRadius(20);
    // A band of 10 pixels is 0.05 of the width, so the ring covers distances from 0.45 to 0.5 from
    // the middle. The point (0.5, 0.97) is 0.47 away and falls inside it.
    img.SetRingThickness(10);
    EXPECT_EQ(img.CoversNormalized(c.point, {200, 200}), c.covered);
  }
}

TEST(ImageCoverage, FillAmountIsClampedAndNaNIsEmpty) {
  Image img;
  img.SetFillAmount(1.5f);
  EXPECT_EQ(img.FillAmount(), 1.0f);
  img.SetFillAmount(-0.2f);
  EXPECT_EQ(img.FillAmount(), 0.0f);
  // NaN compares false with both limits, so a clamp made only of comparisons could let it through.
  // It has to read back as 0.
  img.SetFillAmount(std::nanf(""));
  EXPECT_EQ(img.FillAmount(), 0.0f);
}

}  // namespace
}  // namespace wf::test
