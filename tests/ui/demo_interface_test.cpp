// The interface authored in the render demo scene: it loads from JSON, lays out on the
// screen, counts frames and its buttons switch quality and the frame-rate cap.
#include <gtest/gtest.h>

#include "platform/render/quality_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/world_text.h"
#include "support/test_engine.h"
#include "ui/widgets.h"

namespace wf::test {
namespace {

// Loads the real scene file for each test, and finds widgets by their path below a canvas. Clicks
// are fed as screen positions, so they pass through layout and hit testing before they reach a
// button.
class DemoInterface : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Set before loading so that the scene's canvases are laid out for this size.
    UiContext::Of(*engine).SetScreenSize({1280, 720});
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests may rely
    // on the scene being there.
    ASSERT_NE(engine->Scenes().LoadSceneFile("scenes/render_demo.json"), nullptr);
    events = EventSystem::Current();
    ASSERT_NE(events, nullptr);
    events->ReadDevices = false;
    // Two thirds of a second, enough for the frame counter to finish a window and write its label.
    Frames(40, 1.0f / 60.0f);
  }
  Object* Find(const char* path) {
    // The path is relative to a canvas, not to the scene root; the first canvas that has it wins,
    // and null means none does.
    for (Canvas* c : FindObjectsOfType<Canvas>())
      if (Transform* t = c->transform().Find(path)) return &t->object();
    return nullptr;
  }
  Vec2 CentreOf(const char* path) {
    Object* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    // A missing element is already recorded as a failure above; the zero vector only avoids a null
    // dereference.
    return o ? RectOf(*o)->ScreenRect().Center() : Vec2{};
  }
  void Click(Vec2 at) {
    events->Feed({kMousePointerId, PointerInput::Kind::Down, at});
    events->Feed({kMousePointerId, PointerInput::Kind::Up, at});
  }
  EventSystem* events = nullptr;
};

TEST_F(DemoInterface, LaysOutInsideTheScreenAndCountsFrames) {
  const Rect title = RectOf(*Find("Title"))->ScreenRect();
  EXPECT_NEAR(title.xMin(), 24, 0.5f);
  // Screen y grows upwards, so a title 18 below the top edge has its maximum at 702.
  EXPECT_NEAR(title.yMax(), 720 - 18, 0.5f);
  const Rect gauge = RectOf(*Find("Gauge"))->ScreenRect();
  EXPECT_NEAR(gauge.xMax(), 1280 - 30, 0.5f);
  EXPECT_NEAR(gauge.yMin(), 30, 0.5f);
  EXPECT_EQ(Find("FPS")->GetComponent<Text>()->GetText(), "60");
  ASSERT_EQ(FindObjectsOfType<WorldText>().size(), 1u);
}

TEST_F(DemoInterface, ButtonsSwitchQualityAndFrameCap) {
  Text* quality = Find("QualityButton/Label")->GetComponent<Text>();
  const int before = QualitySettings::GetQualityLevel();
  EXPECT_EQ(quality->GetText(), "Quality: " + QualitySettings::Names()[static_cast<size_t>(before)]);
  Click(CentreOf("QualityButton/Label"));  // the label does not catch the pointer
  const int after = QualitySettings::GetQualityLevel();
  // The modulo covers a start at the last level, where the click wraps to 0.
  EXPECT_EQ(after, (before + 1) % QualitySettings::LevelCount());
  EXPECT_EQ(quality->GetText(), "Quality: " + QualitySettings::Names()[static_cast<size_t>(after)]);

  EXPECT_EQ(Application::TargetFrameRate(), 60);
  Click(CentreOf("FrameButton"));
  EXPECT_EQ(Application::TargetFrameRate(), 30);
  EXPECT_EQ(Find("FrameButton/Label")->GetComponent<Text>()->GetText(), "Max FPS: 30");

  // A move alone updates what lies under the pointer; no press is needed.
  events->Feed({kMousePointerId, PointerInput::Kind::Move, CentreOf("FrameButton")});
  EXPECT_TRUE(events->IsPointerOverGameObject());
  events->Feed({kMousePointerId, PointerInput::Kind::Move, {640, 400}});
  EXPECT_FALSE(events->IsPointerOverGameObject()) << "the sky is not interface";
}

}  // namespace
}  // namespace wf::test
