/*
 * Drives small interface widgets through the calls the engine would make, such as trigger events,
 * clicks and LateUpdate, and checks the labels and settings they change. A widget is given its
 * fields first, then a frame is run so that it starts, and only then does the test act on it. The
 * target frame rate and the quality levels are reached through static functions, not through the
 * engine object, so the tests that depend on them set a known value first. Stored choices go
 * through the engine's preferences, which are private to each test.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include "core/mobile_platform.h"
#include "platform/physics/collider.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/world_text.h"
#include "support/test_engine.h"
#include "ui/quality_preference.h"

namespace wf::test {
namespace {

// One frame at 60 frames per second: a three-second fade takes about 180 of them, and the counter
// should read 60.
constexpr float kFrame = 1.0f / 60.0f;

class WidgetsTest : public EngineTest {
 protected:
  Text* Label(const char* name, const char* initial = "") {
    Object* o = CreateObject(name);
    Text* t = o->AddComponent<Text>();
    t->SetText(initial);
    return t;
  }
  PointerEventData click;
};

// --- DisappearingText ------------------------------------------------------------------------

class DisappearingTextTest : public WidgetsTest {
 protected:
  // The base SetUp has to come first, since it makes the engine in which the objects are created.
  // The colour has three different channels below full, so a fade that touched more than alpha
  // would show. The collider only serves as the argument of the trigger events, which the tests
  // call directly.
  void SetUp() override {
    WidgetsTest::SetUp();
    hint = CreateObject("Hint");
    label = hint->AddComponent<WorldText>();
    label->SetText("Drive through the gate");
    label->SetColor({0.2f, 0.4f, 0.6f, 1});
    widget = hint->AddComponent<DisappearingText>();
    widget->Text = label;
    car = CreateObject("Car")->AddComponent<BoxCollider>();
    Frames(1, kFrame);
  }
  /// Frames run until the hint is gone (at most `limit`).
  int FramesUntilGone(int limit = 400) {
    // The reference turns false once the object is destroyed, while the plain hint pointer would
    // be left dangling. If the hint never goes, the loop ends and the limit is returned.
    Ref<Object> ref(hint);
    int n = 0;
    while (ref && n < limit) {
      engine->RunFrame(kFrame);
      ++n;
    }
    return n;
  }
  Object* hint = nullptr;
  WorldText* label = nullptr;
  DisappearingText* widget = nullptr;
  Collider* car = nullptr;
};

TEST_F(DisappearingTextTest, FadesOverItsTimeThenRemovesItsObject) {
  widget->OnTriggerEnter(*car);
  EXPECT_TRUE(widget->IsFading());
  const float first = label->GetColor().a;
  engine->RunFrame(kFrame);
  const float second = label->GetColor().a;
  EXPECT_NEAR(first - second, kFrame / 3.0f, 1e-4f) << "about 0.0056 per frame";
  EXPECT_EQ(label->GetColor().r, 0.2f) << "colour channels stay";
  EXPECT_EQ(label->GetColor().b, 0.6f);
  // One frame has already run since the trigger, hence the + 1 below. Three seconds at 60 frames
  // per second are 180 frames, and the upper bound allows for rounding and the frame of the
  // removal.
  const int frames = FramesUntilGone();
  EXPECT_GE(frames + 1, 180);
  EXPECT_LE(frames + 1, 182) << "destroyed about 181 frames after the trigger";
}

TEST_F(DisappearingTextTest, OnlyTheAuthoredTriggerEventStartsTheFade) {
  widget->Action = DisappearAction::WhenExited;
  widget->OnTriggerEnter(*car);
  Frames(5, kFrame);
  EXPECT_FALSE(widget->IsFading());
  EXPECT_EQ(label->GetColor().a, 1.0f);
  widget->OnTriggerExit(*car);
  EXPECT_TRUE(widget->IsFading());
  // No frame has run since the exit event, so the event itself takes the first step of the fade.
  EXPECT_LT(label->GetColor().a, 1.0f);
}

TEST_F(DisappearingTextTest, ASecondEventDuringTheFadeIsIgnored) {
  widget->OnTriggerEnter(*car);
  Frames(60, kFrame);
  const float alpha = label->GetColor().a;
  widget->OnTriggerEnter(*car);  // would restart the fade if it were not ignored
  widget->OnTriggerExit(*car);
  EXPECT_NEAR(label->GetColor().a, alpha, 1e-6f);
  const int frames = FramesUntilGone();
  // A fade started again after 60 frames would end near frame 241 instead of 181.
  EXPECT_NEAR(frames + 60, 181, 1) << "the same end as an undisturbed fade";
}

TEST_F(DisappearingTextTest, ZeroFadeTimeRemovesAtOnceWithoutDividingByZero) {
  widget->DisappearTime = 0;
  widget->OnTriggerEnter(*car);
  // With no fade time alpha is left alone. The object outlives the event, so the label can still
  // be read here, and goes during the next frame.
  EXPECT_EQ(label->GetColor().a, 1.0f);
  EXPECT_EQ(FramesUntilGone(), 1);
}

// --- TargetFrameSwitch -----------------------------------------------------------------------

TEST_F(WidgetsTest, TargetFrameSwitchTogglesBetween60And30) {
  // Neither of the switch's two rates, so the 60 read after one frame must have been set by the
  // switch as it started.
  Application::SetTargetFrameRate(45);
  Text* label = Label("FpsLabel", "authored");
  auto* sw = CreateObject("FpsButton")->AddComponent<TargetFrameSwitch>();
  sw->CurrentFpsText = label;
  Frames(1);
  EXPECT_EQ(Application::TargetFrameRate(), 60);
  EXPECT_EQ(label->GetText(), "authored") << "not written before the first click";
  const struct {
    int fps;
    const char* text;
  } expected[] = {{30, "Max FPS: 30"}, {60, "Max FPS: 60"}, {30, "Max FPS: 30"}};
  for (const auto& e : expected) {
    sw->OnPointerClick(click);
    EXPECT_EQ(Application::TargetFrameRate(), e.fps);
    EXPECT_EQ(label->GetText(), e.text);
  }
}

// --- QualitySwitch ---------------------------------------------------------------------------

class QualitySwitchTest : public WidgetsTest {
 protected:
  // Installs four levels of its own with level 1 current, so names, count and starting level don't
  // depend on the platform's list.
  void SetUp() override {
    WidgetsTest::SetUp();
    std::vector<QualityLevel> levels(4);
    const char* names[] = {"Fast", "Simple", "Good", "Beautiful"};
    for (int i = 0; i < 4; ++i) levels[static_cast<size_t>(i)].name = names[i];
    QualitySettings::SetLevels(levels, 1);
    label = Label("QualityLabel");
  }
  // The switch applies the stored level during the frame run here, so a test must write its
  // preference before calling this.
  QualitySwitch* Make() {
    auto* sw = CreateObject("QualityButton")->AddComponent<QualitySwitch>();
    sw->CurrentFpsText = label;
    Frames(1);
    return sw;
  }
  Text* label = nullptr;
};

TEST_F(QualitySwitchTest, AppliesTheStoredLevelAndWrapsOnClick) {
  engine->Prefs().SetInt("Quality", 3);
  QualitySwitch* sw = Make();
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
  EXPECT_EQ(label->GetText(), "Quality: Beautiful");
  // Level 3 is the last of four, so the next one is level 0, and the click stores it as well as
  // applying it.
  sw->OnPointerClick(click);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(engine->Prefs().GetInt("Quality", -1), 0);
  EXPECT_EQ(label->GetText(), "Quality: Fast");
  sw->OnPointerClick(click);
  EXPECT_EQ(engine->Prefs().GetInt("Quality", -1), 1);
  EXPECT_EQ(label->GetText(), "Quality: Simple");
}

TEST_F(QualitySwitchTest, WithoutAStoredLevelItKeepsThePlatformsAndStoresNothingUntilClicked) {
  QualitySwitch* sw = Make();
  // Level 1 is the one SetUp made current. The click below moves on from it, so 2 is the first
  // value stored.
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(label->GetText(), "Quality: Simple");
  EXPECT_FALSE(engine->Prefs().HasKey("Quality"));
  sw->OnPointerClick(click);
  EXPECT_EQ(engine->Prefs().GetInt("Quality", -1), 2);
}

TEST_F(QualitySwitchTest, AStoredLevelThatNoLongerExistsUsesTheNearestOne) {
  // The levels run from 0 to 3, so 9 is brought down to 3.
  engine->Prefs().SetInt("Quality", 9);  // written when there were more levels
  Make();
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
  EXPECT_EQ(label->GetText(), "Quality: Beautiful");
}

// --- the quality a game starts with ---------------------------------------------------------

TEST_F(WidgetsTest, TheGameStartsAtTheStoredQualityOrThePlatformsDefault) {
  struct Case {
    const char* name;
    bool phone;
    int stored;  // -1: nothing stored
    const char* level;
  };
  const Case cases[] = {
      {"desktop, first run", false, -1, "High"},
      {"phone, first run", true, -1, "Medium"},
      {"phone, the player chose Ultra", true, 3, "Ultra"},
      {"desktop, the player chose Low", false, 0, "Low"},
      {"a stored level the list no longer has", true, 9, "Ultra"},
  };
  for (const Case& c : cases) {
    // Puts back the same level before each case, so no case passes on what the one before it left.
    // A phone with nothing stored has to be moved from here to Medium.
    QualitySettings::SetQualityLevel(2);
    MobileOptions(*engine).forceMobile = c.phone;
    // The cases share one preference store. Without the delete, a first-run case placed after one
    // that stored a level would still read that level.
    if (c.stored >= 0)
      engine->Prefs().SetInt("Quality", c.stored);
    else
      engine->Prefs().DeleteKey("Quality");
    ApplyQualityPreference(*engine);
    EXPECT_EQ(QualitySettings::Current().name, c.level) << c.name;
  }
  MobileOptions(*engine).forceMobile = false;
  // The phone's level draws less than the desktop's: a smaller shadow map, fewer lights per
  // object, fewer particles.
  QualitySettings::SetQualityLevel(QualitySettings::DefaultLevel(true));
  const QualityLevel phone = QualitySettings::Current();
  QualitySettings::SetQualityLevel(2);
  const QualityLevel desktop = QualitySettings::Current();
  EXPECT_LT(phone.shadowResolution, desktop.shadowResolution);
  EXPECT_LT(phone.maxLightsPerObject, desktop.maxLightsPerObject);
  EXPECT_LT(phone.particleScale, desktop.particleScale);
}

// --- FPSCounter ------------------------------------------------------------------------------

TEST_F(WidgetsTest, FpsCounterShowsTheRateAboutThreeTimesASecond) {
  Text* label = Label("Fps");
  // The counter sits on the label's own object and is given no reference to it; that is where it
  // finds the text to write.
  auto* counter = label->object().AddComponent<FPSCounter>();
  Frames(1, kFrame);
  int writes = 0;
  for (int i = 0; i < 60; ++i) {
    // Cleared before each frame, so any text found afterwards was written in that frame. A write
    // also starts a new window, with count and timer back at zero.
    label->SetText("");
    engine->RunFrame(kFrame);
    if (!label->GetText().empty()) {
      ++writes;
      EXPECT_EQ(label->GetText(), "60");
      EXPECT_EQ(counter->FpsCount, 0);
      EXPECT_EQ(counter->Timer, 0.0f);
    }
  }
  // The loop lasts one second, so two or three writes mean a window of about a third of a second.
  EXPECT_GE(writes, 2);
  EXPECT_LE(writes, 3);
}

TEST_F(WidgetsTest, FpsCounterRoundsHalvesToEven) {
  Text* label = Label("Fps");
  auto* counter = label->object().AddComponent<FPSCounter>();
  Frames(1);
  // 25 frames in 0.4 s are 62.5 and give 62, while 27 in 0.4 s are 67.5 and give 68: a half goes
  // to the even neighbour. Each time is above the 0.3 s window, so the direct LateUpdate call
  // writes at once.
  const struct {
    int frames;
    float seconds;
    const char* text;
  } cases[] = {{25, 0.4f, "62"}, {27, 0.4f, "68"}, {3, 0.5f, "6"}, {61, 1.0f, "61"}};
  for (const auto& c : cases) {
    counter->UpdateTime = 0.3f;
    counter->FpsCount = c.frames;
    counter->Timer = c.seconds;
    counter->LateUpdate();
    EXPECT_EQ(label->GetText(), c.text);
  }
}

TEST_F(WidgetsTest, FpsCounterWithZeroUpdateTimeNeverDividesByZero) {
  Text* label = Label("Fps", "start");
  auto* counter = label->object().AddComponent<FPSCounter>();
  counter->UpdateTime = 0;
  Frames(1, kFrame);  // Start, then the first LateUpdate with an empty window
  EXPECT_EQ(label->GetText(), "start");
  // Now the window holds one frame of 1/60 s, which gives 60.
  Frames(1, kFrame);
  EXPECT_EQ(label->GetText(), "60");
}

}  // namespace
}  // namespace wf::test
