// Draws the interface in a hidden window (SDL's offscreen driver on Mesa's software GL when
// no display is set) and checks the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/world_text.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

constexpr int kW = 320, kH = 240;

// Runs on a desktop 3.3 core context and on an ES 3.0 one (the shaders' subset).
class UiRenderTest : public EngineTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EngineTest::SetUp();
    RenderSystemOptions options;
    options.window = true;
    options.hidden = true;
    options.width = kW;
    options.height = kH;
    options.vsync = false;
    options.gles = GetParam();
    render = &engine->AddSubsystem<RenderSystem>(*engine, options);
    render->SetKeepLastFrame(true);
    ASSERT_TRUE(render->HasWindow()) << "no GL window (set SDL_VIDEODRIVER=offscreen)";
    uiSystem = engine->Get<UiSystem>();
    if (!uiSystem) uiSystem = &engine->AddSubsystem<UiSystem>(*engine);

    Object* cam = CreateObject("Camera");
    Camera* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClear::SolidColor;
    c->backgroundColor = Color::Black();
    cam->SetTag("MainCamera");

    canvasObject = CreateObject("Canvas");
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    canvas->ScaleMode = CanvasScaleMode::ConstantPixelSize;
  }

  /// An element anchored at the bottom-left corner, its pivot at its own bottom-left.
  template <class T>
  T* Add(Vec2 pos, Vec2 size) {
    Object* o = CreateObject("Element", canvasObject);
    T* c = o->AddComponent<T>();
    RectTransform* rt = RectOf(*o);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return c;
  }

  void Draw() {
    engine->RunFrame(0.02f);
    int w = 0, h = 0;
    ASSERT_TRUE(render->ReadPixels(pixels, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
  }
  /// RGBA at a pixel counted from the bottom-left corner.
  const uint8_t* At(int x, int y) const {
    return &pixels[(static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4];
  }
  /// Pixels in [x0, x1) x [y0, y1) for which pred holds.
  template <class P>
  int Count(int x0, int y0, int x1, int y1, P pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(At(x, y)) ? 1 : 0;
    return n;
  }
  static bool IsRed(const uint8_t* p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }
  static bool IsBlack(const uint8_t* p) { return p[0] < 10 && p[1] < 10 && p[2] < 10; }
  static bool IsLit(const uint8_t* p) { return p[0] > 60 || p[1] > 60 || p[2] > 60; }

  RenderSystem* render = nullptr;
  UiSystem* uiSystem = nullptr;
  Object* canvasObject = nullptr;
  std::vector<uint8_t> pixels;
};

TEST_P(UiRenderTest, HalfFilledImageCoversExactlyItsFilledHalf) {
  Image* img = Add<Image>({20, 20}, {100, 60});
  img->SetColor(Color::Red());
  img->SetType(ImageType::Filled);
  img->SetFillMethod(FillMethod::Horizontal);
  img->SetFillAmount(0.5f);
  Draw();
  EXPECT_EQ(Count(20, 20, 70, 80, IsRed), 50 * 60) << "the left half, every pixel";
  EXPECT_EQ(Count(70, 20, 120, 80, IsBlack), 50 * 60) << "the right half stays empty";
  EXPECT_EQ(Count(0, 0, kW, kH, IsRed), 50 * 60) << "nothing outside the rectangle";

  // Filling from the right moves the covered half.
  img->SetFillOrigin(1);
  Draw();
  EXPECT_EQ(Count(70, 20, 120, 80, IsRed), 50 * 60);
  EXPECT_EQ(Count(20, 20, 70, 80, IsBlack), 50 * 60);
}

TEST_P(UiRenderTest, SpriteIsDrawnUprightAndTintedByTheColour) {
  auto tex = std::make_shared<Texture>();
  // Rows from the top: red, green / blue, white.
  tex->SetPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  Image* img = Add<Image>({100, 60}, {80, 80});
  img->SetSprite(tex);
  Draw();
  auto near = [](const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
  };
  EXPECT_TRUE(near(At(120, 120), 255, 0, 0)) << "top left";
  EXPECT_TRUE(near(At(160, 120), 0, 255, 0)) << "top right";
  EXPECT_TRUE(near(At(120, 80), 0, 0, 255)) << "bottom left";
  EXPECT_TRUE(near(At(160, 80), 255, 255, 255)) << "bottom right";
  img->SetColor({1, 0.5f, 0, 1});
  Draw();
  EXPECT_TRUE(near(At(160, 80), 255, 128, 0)) << "white times the colour";
  EXPECT_TRUE(near(At(120, 80), 0, 0, 0)) << "blue times orange";
}

TEST_P(UiRenderTest, RadialHalfFillOfARingDrawsOneSideOfTheBand) {
  Image* ring = Add<Image>({100, 40}, {120, 120});
  ring->SetColor(Color::Red());
  ring->SetShape(ImageShape::Ring);
  ring->SetRingThickness(20);
  ring->SetType(ImageType::Filled);
  ring->SetFillMethod(FillMethod::Radial360);
  ring->SetFillOrigin(static_cast<int>(FillOrigin::Top));
  ring->SetFillClockwise(true);
  ring->SetFillAmount(0.5f);
  Draw();
  // Centre (160, 100): the band runs from radius 40 to 60. Clockwise from the top, half a
  // turn is the right side.
  EXPECT_TRUE(IsRed(At(160 + 50, 100)));
  EXPECT_TRUE(IsBlack(At(160 - 50, 100)));
  EXPECT_TRUE(IsBlack(At(160, 100))) << "the hole";
  EXPECT_TRUE(IsBlack(At(160 + 58, 100 + 58))) << "outside the circle, in the corner";
  const int right = Count(160, 40, 220, 160, IsRed);
  const int left = Count(100, 40, 160, 160, IsRed);
  EXPECT_GT(right, 3000);  // about half of pi * (60^2 - 40^2) = 3142
  EXPECT_LT(right, 3300);
  EXPECT_EQ(left, 0);
}

TEST_P(UiRenderTest, TextLabelInksInsideItsRectangleWithItsColour) {
  Text* label = Add<Text>({20, 150}, {200, 60});
  label->SetText("Wreckfield 88");
  label->SetFontSize(28);
  label->SetColor({0, 1, 0, 1});
  label->SetAlignment(TextAnchor::MiddleCenter);
  Draw();
  auto green = [](const uint8_t* p) { return p[1] > 128 && p[0] < 60 && p[2] < 60; };
  const int inside = Count(20, 150, 220, 210, green);
  EXPECT_GT(inside, 400) << "strokes of 13 glyphs";
  EXPECT_EQ(Count(0, 0, kW, kH, IsLit), Count(20, 150, 220, 210, IsLit)) << "no ink outside the box";
  // Centred: ink on both sides of the box's middle, and neither edge touched.
  EXPECT_GT(Count(20, 150, 120, 210, green), inside / 4);
  EXPECT_GT(Count(120, 150, 220, 210, green), inside / 4);
  EXPECT_EQ(Count(20, 150, 24, 210, IsLit), 0);

  // An outline adds dark-red ink around the same glyphs.
  label->SetOutlineColor({1, 0, 0, 1});
  label->SetOutlineWidth(2);
  Draw();
  EXPECT_GT(Count(20, 150, 220, 210, IsRed), inside / 3);
  EXPECT_GT(Count(20, 150, 220, 210, green), inside / 2) << "the text stays on top";
}

TEST_P(UiRenderTest, WorldLabelIsDrawnWhereTheCameraSeesItsObject) {
  Object* o = CreateObject("Sign");
  o->transform().SetPosition({0, 0, 10});  // straight ahead of the camera
  WorldText* sign = o->AddComponent<WorldText>();
  sign->SetText("GO");
  sign->SetFontSize(40);
  sign->SetColor({0, 0, 1, 1});
  Draw();
  auto blue = [](const uint8_t* p) { return p[2] > 128 && p[0] < 60 && p[1] < 60; };
  EXPECT_GT(Count(kW / 2 - 40, kH / 2 - 30, kW / 2 + 40, kH / 2 + 30, blue), 100);
  EXPECT_EQ(Count(0, 0, kW, kH, blue), Count(kW / 2 - 40, kH / 2 - 30, kW / 2 + 40, kH / 2 + 30, blue));

  // Behind the camera it is not drawn at all.
  o->transform().SetPosition({0, 0, -10});
  Draw();
  EXPECT_EQ(Count(0, 0, kW, kH, blue), 0);
}

INSTANTIATE_TEST_SUITE_P(Contexts, UiRenderTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Es" : "Desktop"; });

}  // namespace
}  // namespace wf::test
