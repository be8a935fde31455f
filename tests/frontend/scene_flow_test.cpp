// Moving between scenes: the loader, the back key and button, a level's menu, the loader
// that swaps a background scene in, and the two timing helpers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/mobile_platform.h"
#include "frontend/back.h"
#include "frontend/button_call.h"
#include "frontend/frontend_fixture.h"
#include "frontend/lights_on.h"
#include "frontend/load_level.h"
#include "frontend/menu.h"
#include "frontend/scene_loader_additive.h"
#include "frontend/timely_slow.h"
#include "platform/log/log.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "session/game_controller.h"

namespace wf::test {
namespace {

using nlohmann::json;

class SceneFlowTest : public FrontendTest {
 protected:
  /// A build list of small scenes: 0 "room" (a showroom that restores the game speed), 1 the
  /// shipped loader, 2 "level" and 3 "extra", each with the given objects.
  void UseScenes(json levelObjects = json::array(), json extraObjects = json::array()) {
    auto write = [&](const std::string& name, json objects) {
      return prefsDir.Write("scenes/" + name + ".json", json{{"name", name}, {"objects", objects}}.dump());
    };
    json room = json::array({{{"name", "Showroom"}, {"components", json::array({{{"type", "Viewer"}}})}}});
    engine->Scenes().SetBuildList({write("room", room), "scenes/loader.json", write("level", levelObjects),
                                   write("extra", extraObjects)});
    RecordLoads();
  }
  /// Builds an object whose components get their fields before they wake.
  template <class T>
  T* MakeInactive(const char* name, Object*& holder) {
    holder = CreateObject(name);
    holder->SetActive(false);
    return holder->AddComponent<T>();
  }
};

TEST_F(SceneFlowTest, LoaderLoadsTheChosenLevelAfterShowingItself) {
  struct Case {
    int levelIndex;
    std::vector<std::string> loads;
    bool error;
  };
  const Case cases[] = {
      {2, {"loader", "level"}, false},
      {0, {"loader", "room"}, false},  // nothing chosen yet: back to the showroom
      {9, {"loader", "room"}, true},   // not in the build list: back to the showroom, not stuck
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelIndex);
    TearDown();
    SetUp();
    UseScenes();
    LogCapture logs;
    LoadLevel::levelIndex(*engine) = c.levelIndex;
    engine->Scenes().LoadSceneAsync(1);
    Frames(1);
    EXPECT_EQ(loads, std::vector<std::string>{"loader"});
    EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "loader");  // shown for a frame
    Frames(1);
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(logs.Contains(LogLevel::Error, "is not in the build list"), c.error);
    EXPECT_EQ(LoadLevel::levelIndex(*engine), c.levelIndex);  // kept for the whole run
  }
}

TEST_F(SceneFlowTest, EscapePressedHeldOrReleasedReturnsToTheShowroomOnce) {
  enum Phase { Pressed, Held, Released };
  for (Phase phase : {Pressed, Held, Released}) {
    SCOPED_TRACE(phase);
    TearDown();
    SetUp();
    UseScenes();
    engine->Scenes().LoadSceneNow(2);
    loads.clear();
    if (phase != Pressed) {  // the key went down before the component was there
      Key("escape", true);
      Frames(1);
    }
    Object* holder;
    Back* back = MakeInactive<Back>("Menu", holder);
    // The level and its menu go with the showroom's load at the end of the frame; the panel
    // waits in an object that outlives it so that it can be looked at afterwards.
    Object* keep = CreateObject("Keep");
    DontDestroyOnLoad(*keep);
    const Ref<Object> panel = CreateObject("Panel", keep);
    back->panel = panel;
    panel->SetActive(false);
    holder->SetActive(true);
    Key("escape", phase != Released);
    engine->RunFrame(0.02f);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FLOAT_EQ(engine->GetTime().TimeScale(), 0.1f);
    Frames(3);  // the key stays held: the showroom is not asked for again
    EXPECT_FLOAT_EQ(engine->GetTime().TimeScale(), 1.0f);  // the showroom restored it
    EXPECT_EQ(loads, std::vector<std::string>{"room"});
  }
}

TEST_F(SceneFlowTest, BackButtonSlowsTheGameAndLoadsTheShowroom) {
  UseScenes();
  engine->Scenes().LoadSceneNow(2);
  loads.clear();
  Object* holder;
  Back* back = MakeInactive<Back>("Menu", holder);
  Object* button = CreateObject("BackButton", holder);
  button->AddComponent<Image>();
  button->AddComponent<Button>();
  auto* call = button->AddComponent<ButtonCall>();
  call->Target = back;
  call->Handler = "back";
  holder->SetActive(true);
  holder->AddComponent<Canvas>();
  CreateObject("EventSystem")->AddComponent<EventSystem>()->ReadDevices = false;
  Frames(1);
  Click("Menu/BackButton");
  EXPECT_FLOAT_EQ(engine->GetTime().TimeScale(), 0.1f);
  EXPECT_TRUE(back->Leaving());
  Frames(1);
  EXPECT_EQ(loads, std::vector<std::string>{"room"});
}

TEST_F(SceneFlowTest, ButtonCallRefusesAnUnknownHandler) {
  LogCapture logs;
  Object* target;
  Back* back = MakeInactive<Back>("Menu", target);
  target->SetActive(true);
  Object* o = CreateObject("Button");
  o->SetActive(false);
  o->AddComponent<Button>();
  auto* call = o->AddComponent<ButtonCall>();
  call->Target = back;
  call->Handler = "Back";  // handler names are case-sensitive
  o->SetActive(true);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "has no button handler Back"));
  EXPECT_EQ(o->GetComponent<Button>()->OnClick().Count(), 0);
}

TEST_F(SceneFlowTest, MenuHelpKeyEscapeAndSceneButtons) {
  struct Case {
    bool mobile;
    bool canHide;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.mobile ? "phone" : "desktop") + (c.canHide ? " can hide" : ""));
    TearDown();
    SetUp();
    MobileOptions(*engine).forceMobile = c.mobile;
    UseScenes();
    engine->Scenes().LoadSceneNow(2);
    loads.clear();
    Object* holder;
    Menu* menu = MakeInactive<Menu>("Menu", holder);
    menu->CanHideMainMenu = c.canHide;
    menu->MainParent = CreateObject("Main", holder);
    menu->HelpUIParent = CreateObject("Help", holder);
    Object* extra = CreateObject("ExtraButton", holder);
    ButtonScene entry;
    entry.Btn = extra->AddComponent<Button>();
    entry.Scene.SceneName = "extra";
    menu->ButtonScenes.push_back(entry);
    holder->SetActive(true);
    EXPECT_EQ(menu->MainParent->ActiveSelf(), !c.canHide);
    EXPECT_EQ(menu->HelpUIParent->ActiveSelf(), !c.mobile);  // phones start without the help
    Tap("f1");  // a keyboard plugged into a phone still toggles it
    EXPECT_EQ(menu->HelpUIParent->ActiveSelf(), c.mobile);
    Tap("escape");
    Frames(1);
    EXPECT_EQ(loads, c.canHide ? std::vector<std::string>{"room"} : std::vector<std::string>{});
    if (!c.canHide) {
      PointerEventData e;
      entry.Btn->OnPointerClick(e);
      Frames(1);
      EXPECT_EQ(loads, std::vector<std::string>{"extra"});
    }
  }
}

TEST_F(SceneFlowTest, AdditiveLoaderKeepsTheNewSceneHiddenUntilItIsSwappedIn) {
  UseScenes(json::array(), json::array({{{"name", "NewWorld"}}, {{"name", "NewUI"}}}));
  Scene* old = engine->Scenes().LoadSceneNow(2);
  ASSERT_NE(old, nullptr);
  Object* world = CreateObject("World");
  Object* events = CreateObject("EventSystem");
  Object* holder = CreateObject("Loader");
  auto* loader = holder->AddComponent<SceneLoaderAdditive>();

  LogCapture logs;
  loader->ChangeSceneNow();  // nothing loaded yet
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "ChangeSceneNow before"));
  EXPECT_TRUE(world->ActiveSelf());

  loader->Load(3);
  EXPECT_EQ(loader->GetState(), SceneLoaderAdditive::State::Loading);
  Frames(2);
  ASSERT_EQ(loader->GetState(), SceneLoaderAdditive::State::Ready);
  Scene* added = loader->LoadedScene();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(engine->Scenes().LoadedSceneCount(), 2);
  for (Object* r : added->GetRootObjects()) EXPECT_FALSE(r->ActiveSelf()) << r->Name();
  EXPECT_TRUE(world->ActiveSelf());

  loader->ChangeSceneNow();
  for (Object* r : added->GetRootObjects()) EXPECT_TRUE(r->ActiveSelf()) << r->Name();
  EXPECT_FALSE(world->ActiveSelf());
  EXPECT_FALSE(holder->ActiveSelf());
  EXPECT_TRUE(events->ActiveSelf());                  // keeps serving the new scene
  EXPECT_EQ(engine->Scenes().LoadedSceneCount(), 2);  // nothing unloaded
}

TEST_F(SceneFlowTest, AdditiveLoaderGoneBeforeItsSceneArrives) {
  UseScenes();
  engine->Scenes().LoadSceneNow(2);
  Object* holder = CreateObject("Loader");
  holder->AddComponent<SceneLoaderAdditive>()->Load(3);
  Destroy(holder);
  Frames(3);  // the scene arrives with nobody listening
  EXPECT_EQ(engine->Scenes().LoadedSceneCount(), 2);
}

TEST_F(SceneFlowTest, LightsOnSwitchesItsObjectOffForASecond) {
  Object* lamp = CreateObject("Lamp");
  auto* lights = lamp->AddComponent<LightsOn>();
  Frames(1);
  EXPECT_FALSE(lamp->ActiveSelf());
  EXPECT_TRUE(lights->Switching());
  Frames(48);  // 0.98 s
  EXPECT_FALSE(lamp->ActiveSelf());
  Frames(2);
  EXPECT_TRUE(lamp->ActiveSelf());
  Frames(51);
  EXPECT_FALSE(lights->Switching());
  EXPECT_TRUE(lamp->ActiveSelf());
}

TEST_F(SceneFlowTest, TimelySlowBlinksWithAPeriodOfTwicePhasePlusAFrame) {
  Object* holder;
  auto* blink = MakeInactive<TimelySlow>("Blink", holder);
  blink->duration = 0.5f;
  blink->obje = CreateObject("Dot");
  holder->SetActive(true);
  std::vector<int> flips;
  bool was = true;
  for (int frame = 1; frame <= 200; ++frame) {
    Frames(1, 0.02f);
    if (blink->obje->ActiveSelf() != was) flips.push_back(frame);
    was = blink->obje->ActiveSelf();
  }
  ASSERT_GE(flips.size(), 4u);
  // Each phase lasts the duration (25 frames) plus the frame that flips: the object blinks
  // with a period of about one second.
  for (size_t i = 2; i < flips.size(); ++i) EXPECT_EQ(flips[i] - flips[i - 2], 52) << i;
}

}  // namespace
}  // namespace wf::test
