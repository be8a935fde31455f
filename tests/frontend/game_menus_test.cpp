// The menus around the driving, played as a player would: input scripts of keys and gamepad
// buttons drive the pause menu, the settings, the controls screen and the showroom.
#include "frontend/game_menus.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/mobile_platform.h"
#include "core/settings.h"
#include "frontend/controls_screen.h"
#include "frontend/frontend_fixture.h"
#include "frontend/load_level.h"
#include "frontend/player_settings.h"
#include "frontend/viewer.h"
#include "input/impact_rumble.h"
#include "input/mobile_ui.h"
#include "input/player_bindings.h"
#include "input/tilt_control.h"
#include "input/user_input.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/physics_types.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"
#include "replay/replay_director.h"
#include "replay/world_recorder.h"
#include "session/game_controller.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

// Drives the menus through the input system: the tap helpers load a small input script and run a
// few frames, so a test checks the state after the menus have reacted. Tap here hides
// FrontendTest's Tap and takes a full control path; the inherited Key is still used for keys that
// stay held. Menus and Driver search again on each call, because loading a scene or building a new
// engine leaves older pointers dangling. An ASSERT inside a helper ends only that helper, so the
// test body goes on after it.
class GameMenusTest : public FrontendTest {
 protected:
  /// Presses and releases one control with an input script, as a player taps it.
  void Tap(const std::string& path) {
    // Press and release lie at different times in the script, so the control is seen down before
    // it goes up. A script that does not load fails here instead of looking like a menu that
    // ignored the press.
    ASSERT_EQ(input->LoadScriptText(R"([{"t": 0.01, "press": ")" + path + R"("}, {"t": 0.03, "release": ")" +
                                    path + R"("}])"),
              "");
    Frames(3);
  }
  // Pad("dpad/down") taps "<Gamepad>/dpad/down".
  void Pad(const std::string& control) { Tap("<Gamepad>/" + control); }
  /// A finger down and up again on the middle of an interface element.
  void TapWithFinger(const std::string& path) {
    Object* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    // Taken from the element's rectangle at this moment, so the tap still lands after a change of
    // screen size or layout.
    const Vec2 at = RectOf(*o)->ScreenRect().Center();
    // The doubled braces are fmt's escape for literal JSON braces; {0} and {1} put the same point
    // into both phases, so the finger does not drag.
    ASSERT_EQ(input->LoadScriptText(
                  fmt::format(R"([{{"t": 0.01, "touch": 0, "phase": "began", "position": [{0}, {1}]}},
      {{"t": 0.03, "touch": 0, "phase": "ended", "position": [{0}, {1}]}}])",
                              at.x, at.y)),
              "");
    Frames(4);
  }
  void Keyboard(const std::string& key) { Tap("<Keyboard>/" + key); }
  // Gives "none" without an event system or a selection, so a failed comparison prints something
  // readable instead of dereferencing null.
  std::string Selected() const {
    EventSystem* e = EventSystem::Current();
    return e && e->Selected() ? e->Selected()->Name() : "none";
  }
  GameMenus* Menus() const {
    auto all = FindObjectsOfType<GameMenus>();
    return all.empty() ? nullptr : all.front();
  }
  void LoadLevel() {
    // Build index 2 has to be a driving level with menus and a player car, which the checks below
    // insist on; index 0 is the showroom.
    ASSERT_NE(engine->Scenes().LoadSceneNow(2), nullptr);
    Frames(5);
    ASSERT_NE(Menus(), nullptr);
    ASSERT_TRUE(GameController::Instance() && GameController::Instance()->PlayerCar);
  }
  UserInput* Driver() const {
    auto all = FindObjectsOfType<UserInput>();
    return all.empty() ? nullptr : all.front();
  }
};

TEST_F(GameMenusTest, PAndStartPauseTheLevelWhichStandsStillWithItsTimeScaleKept) {
  LoadLevel();
  // A scale other than 1, so that a pause that wrote to the time scale, or a resume that reset it
  // to 1, would show.
  engine->GetTime().SetTimeScale(0.5f);
  CarController* car = GameController::Instance()->PlayerCar.Get();
  // Held down for the rest of the test: the zero acceleration during the pause is then the menu's
  // doing, and the car has throttle again after resuming.
  Key("w", true);
  Frames(20);
  ASSERT_GT(car->CurrentSpeed(), 0.5f) << "the car drives before the pause";

  Keyboard("p");
  GameMenus* menus = Menus();
  ASSERT_TRUE(menus->Paused());
  EXPECT_EQ(menus->OpenPage(), "pause");
  EXPECT_EQ(Selected(), "Resume");
  const Vec3 at = car->transform().Position();
  // Read once the pause is in force, so the comparisons after 30 more frames can be exact instead
  // of within a tolerance.
  const double time = engine->GetTime().TimeD();
  Frames(30);
  EXPECT_EQ(car->transform().Position(), at) << "physics stands still";
  EXPECT_EQ(engine->GetTime().TimeD(), time);
  EXPECT_EQ(engine->GetTime().TimeScale(), 0.5f);
  EXPECT_TRUE(engine->Get<AudioSystem>()->Core().Paused());
  EXPECT_EQ(Driver()->Acceleration(), 0.0f) << "the car's controls rest while paused";

  // Opened from the keyboard and closed from the gamepad: either device can end a pause the other
  // began.
  Pad("start");
  EXPECT_FALSE(menus->Paused());
  EXPECT_EQ(menus->OpenPage(), "");
  Frames(10);
  EXPECT_GT(engine->GetTime().TimeD(), time);
  EXPECT_NE(car->transform().Position(), at);
  EXPECT_FALSE(engine->Get<AudioSystem>()->Core().Paused());
  EXPECT_EQ(engine->GetTime().TimeScale(), 0.5f);
}

// A replay or photo mode hides every canvas while it runs: the pause key then opens no menu
// nobody could see, and works again once the interface is back.
TEST_F(GameMenusTest, ThePauseKeyWaitsWhileTheInterfaceIsHidden) {
  LoadLevel();
  Object* root = Find("PauseMenus");
  ASSERT_NE(root, nullptr);
  Canvas* canvas = root->GetComponent<Canvas>();
  // Switching off the menus' own canvas puts the interface in the hidden state without needing a
  // replay.
  canvas->SetEnabled(false);
  Keyboard("p");
  EXPECT_FALSE(Menus()->Paused());
  EXPECT_FALSE(engine->GetTime().Paused());
  canvas->SetEnabled(true);
  Keyboard("p");
  EXPECT_TRUE(Menus()->Paused());
}

TEST_F(GameMenusTest, OnAPhoneTheOnScreenPauseButtonPausesAndHidesWhilePaused) {
  // Set before the level loads, so that the touch interface is already wanted when the level
  // starts up.
  MobileOptions(*engine).forceMobile = true;
  LoadLevel();
  // The pointer is kept for the whole test, since hiding the button only deactivates the object
  // and does not destroy it.
  Object* button = Find("PauseMenus/PauseButton");
  ASSERT_NE(button, nullptr);
  TapWithFinger("PauseMenus/PauseButton");
  EXPECT_TRUE(Menus()->Paused());
  EXPECT_FALSE(button->ActiveSelf()) << "the pause menu covers it";
  Pad("buttonEast");
  EXPECT_FALSE(Menus()->Paused());
  EXPECT_TRUE(button->ActiveSelf());

  // The rig's panel of extra buttons opens over the pause button's corner: it steps aside.
  auto panels = FindObjectsOfType<MobileButtonsPanel>();
  ASSERT_FALSE(panels.empty());
  panels.front()->Open();
  Frames(2);
  EXPECT_FALSE(button->ActiveSelf()) << "under the open panel's buttons";
  panels.front()->Close();
  Frames(2);
  EXPECT_TRUE(button->ActiveSelf());
}

// Phone screens in pixels with their pixels per point (CSS pixel): upright, sideways, a tablet.
struct PhoneScreen {
  // Label for the failure trace.
  const char* what;
  Vec2 pixels;
  // Divides pixels into points, the unit in which finger sizes are judged.
  float pixelsPerPoint;
};
// In points these are about 412 x 915, 852 x 393 and 1024 x 768, so the menus must fit both a
// narrow and a low screen.
constexpr PhoneScreen kPhoneScreens[] = {
    {"a phone upright", {1082, 2402}, 2.625f},
    {"a phone sideways", {2556, 1179}, 3.0f},
    {"a tablet sideways", {2048, 1536}, 2.0f},
};

TEST_F(GameMenusTest, OnTouchScreensThePauseMenuAndSettingsAreFingerSizedAndOnTheScreen) {
  MobileOptions(*engine).forceMobile = true;
  LoadLevel();
  UiContext& ui = UiContext::Of(*engine);
  for (const PhoneScreen& screen : kPhoneScreens) {
    SCOPED_TRACE(screen.what);
    ui.SetScreenSize(screen.pixels);
    ui.SetPixelsPerPoint(screen.pixelsPerPoint);
    Keyboard("p");
    ASSERT_EQ(Menus()->OpenPage(), "pause");
    for (const char* page : {"pause", "settings"}) {
      Menus()->Open(page);
      // Page names are lower case while their panels are "Pause" and "Settings"; the std::string
      // makes this a comparison of text, not of pointers.
      Object* panel =
          Find(std::string("PauseMenus/") + (page == std::string("pause") ? "Pause" : "Settings"));
      ASSERT_NE(panel, nullptr);
      // Gives the newly opened page time to be laid out before its rectangles are measured.
      Frames(2);
      std::vector<std::pair<std::string, Rect>> buttons;
      for (Button* b : panel->GetComponentsInChildren<Button>())
        buttons.push_back({b->object().Name(), RectOf(b->object())->ScreenRect()});
      // Keeps the loops below from passing on an empty or half-built page.
      ASSERT_GE(buttons.size(), 7u) << page;
      for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& [name, r] = buttons[i];
        // The shorter side counts, in points: 52 points are 156 pixels at 3 pixels per point, but
        // 104 at 2.
        EXPECT_GE(std::min(r.width, r.height) / screen.pixelsPerPoint, 52.0f) << page << " " << name;
        EXPECT_TRUE(r.xMin() >= 0 && r.yMin() >= 0 && r.xMax() <= screen.pixels.x &&
                    r.yMax() <= screen.pixels.y)
            << page << " " << name << " runs off the screen";
        // Starting at i + 1 compares each pair once and no button with itself. The strict
        // comparisons let buttons touch: one ending at x = 100 and one beginning at 100 do not
        // overlap.
        for (size_t j = i + 1; j < buttons.size(); ++j) {
          const Rect& o = buttons[j].second;
          EXPECT_FALSE(r.xMin() < o.xMax() && o.xMin() < r.xMax() && r.yMin() < o.yMax() &&
                       o.yMin() < r.yMax())
              << page << ": " << name << " and " << buttons[j].first << " overlap";
        }
      }
    }
    // A finger on a fitted button lands on it: Back leaves the settings for the pause menu.
    Menus()->Open("settings");
    Frames(2);
    TapWithFinger("PauseMenus/Settings/Back");
    EXPECT_EQ(Menus()->OpenPage(), "pause");
    // Leaves the game running, so that the "p" of the next screen opens the menu instead of
    // closing it.
    Menus()->Resume();
    Frames(2);
  }
}

TEST_F(GameMenusTest, APhonesStoredTouchLayoutAndTiltSensitivityApplyWhenTheLevelStarts) {
  MobileOptions(*engine).forceMobile = true;
  // Both preferences are written before the level loads, because it is the level's start that has
  // to apply them.
  engine->Prefs().SetInt(PlayerSettings::kTouchLayout, 1);
  engine->Prefs().SetInt(PlayerSettings::kTiltSensitivity, 200);
  LoadLevel();
  auto layouts = FindObjectsOfType<MobileUI>();
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0]->SelectedIndex, 1) << "tilt, as chosen, not the rig's first layout";
  ASSERT_EQ(layouts[0]->AllControls.size(), 3u);
  EXPECT_FALSE(layouts[0]->AllControls[0]->ActiveSelf());
  EXPECT_TRUE(layouts[0]->AllControls[1]->ActiveSelf());
  auto tilt = FindObjectsOfType<AccelerometerControl>(true);
  ASSERT_FALSE(tilt.empty());
  // The preference is a percentage: the stored 200 becomes a factor of 2.0.
  for (AccelerometerControl* t : tilt) EXPECT_FLOAT_EQ(t->Sensitivity, 2.0f);
}

TEST_F(GameMenusTest, AGamepadAloneOpensTheSettingsChangesTheVolumeAndGoesBack) {
  LoadLevel();
  Pad("start");
  // Resume has the focus when the menu opens; two moves down lead to Settings.
  Pad("dpad/down");
  Pad("dpad/down");
  ASSERT_EQ(Selected(), "Settings");
  Pad("buttonSouth");
  ASSERT_EQ(Menus()->OpenPage(), "settings");
  EXPECT_EQ(Selected(), "Quality");
  for (int i = 0; i < 5; ++i) Pad("dpad/down");
  ASSERT_EQ(Selected(), "MasterVolume");
  Pad("dpad/left");
  Pad("dpad/left");
  EXPECT_EQ(Selected(), "MasterVolume") << "left and right change the row's value, not the focus";
  // Two presses from the default of 100 give 80, so one press is a step of 10. The -1 is what
  // GetInt returns for a key that was not written, which cannot be mistaken for a volume.
  EXPECT_EQ(engine->Prefs().GetInt(PlayerSettings::kMasterVolume, -1), 80);
  EXPECT_FLOAT_EQ(engine->Get<AudioSystem>()->MasterVolume(), 0.8f) << "applied at once";
  // East goes back one level at a time: from settings to the pause menu, then from there into the
  // game.
  Pad("buttonEast");
  EXPECT_EQ(Menus()->OpenPage(), "pause");
  Pad("buttonEast");
  EXPECT_FALSE(Menus()->Paused());
}

TEST_F(GameMenusTest, SettingsSurviveARestartAsIntegerPreferences) {
  LoadLevel();
  Keyboard("p");
  Keyboard("downArrow");
  Keyboard("downArrow");
  Keyboard("enter");
  ASSERT_EQ(Menus()->OpenPage(), "settings");
  for (int i = 0; i < 8; ++i) Keyboard("downArrow");
  ASSERT_EQ(Selected(), "Units");
  Keyboard("enter");
  EXPECT_EQ(B::GameSettings()->EnumMeasurementSystem, Mile);
  Keyboard("downArrow");
  Keyboard("downArrow");
  ASSERT_EQ(Selected(), "Rumble");
  Keyboard("rightArrow");
  // Writes the preferences out before the engine goes, since the next engine has only the folder
  // to read them from.
  engine->Prefs().Flush();

  // The game again, from the same preferences.
  engine.reset();
  // The old engine is gone before the new one is made on the same folder. What SetUp did for the
  // old one has to be repeated: the screen size, and the input pointer, which would otherwise
  // refer to the destroyed engine.
  engine = MakeTestEngine(prefsDir);
  UiContext::Of(*engine).SetScreenSize({1280, 720});
  input = InputSystem::Current();
  // Checked before a level loads, so these are the values read back from storage and not something
  // the level wrote.
  EXPECT_EQ(engine->Prefs().GetInt(PlayerSettings::kUnits, -1), 1);
  EXPECT_EQ(engine->Prefs().GetInt(PlayerSettings::kRumble, -1), 0);
  LoadLevel();
  EXPECT_EQ(B::GameSettings()->EnumMeasurementSystem, Mile) << "the dashboard shows mph again";
  const PlayerSettings s = PlayerSettings::Load(*engine);
  EXPECT_EQ(s.units, Mile);
  EXPECT_FALSE(s.rumble);
}

TEST_F(GameMenusTest, StoredValuesOutOfRangeFallBackToTheirDefaults) {
  engine->Prefs().SetInt(PlayerSettings::kMasterVolume, 250);
  engine->Prefs().SetInt(PlayerSettings::kMaxFps, 17);
  engine->Prefs().SetInt(PlayerSettings::kTouchLayout, -3);
  // A valid value among the bad ones: it must survive, so one value out of range does not reset
  // the others.
  engine->Prefs().SetInt(PlayerSettings::kEffectsVolume, 40);
  const PlayerSettings s = PlayerSettings::Load(*engine);
  EXPECT_EQ(s.masterVolume, 100);
  EXPECT_EQ(s.maxFps, 60);
  EXPECT_EQ(s.touchLayout, 0);
  EXPECT_EQ(s.effectsVolume, 40);
}

TEST_F(GameMenusTest, TheControlsScreenRebindsByPressingTheNewKey) {
  LoadLevel();
  Keyboard("p");
  for (int i = 0; i < 3; ++i) Keyboard("downArrow");
  ASSERT_EQ(Selected(), "Controls");
  Keyboard("enter");
  ASSERT_EQ(Menus()->OpenPage(), "controls");
  ASSERT_EQ(Selected(), "Keyboard");  // the Accelerate row's keyboard cell comes first
  // Cells are named after their device and rows after their action, so the cell's own name does
  // not tell which action is being rebound.
  ASSERT_EQ(EventSystem::Current()->Selected()->transform().Parent()->object().Name(), "Acceleration");
  Keyboard("enter");
  auto* controls = FindObjectsOfType<ControlsScreen>().front();
  ASSERT_TRUE(controls->Listening());
  Keyboard("downArrow");  // pressed while listening: bound, not a move
  EXPECT_FALSE(controls->Listening());
  // The new key replaces the action's keyboard paths instead of joining them.
  EXPECT_EQ(PlayerBindings::Of(*engine).PathsOf("Acceleration", DeviceKind::Keyboard),
            (std::vector<std::string>{"<Keyboard>/downArrow"}));
  // The down arrow already brakes; the double use is allowed, but the status line names both
  // actions.
  EXPECT_NE(controls->Status().find("Down does Accelerate, Brake / reverse"), std::string::npos)
      << controls->Status();
  Keyboard("enter");
  Keyboard("i");
  // Read from disk without a flush, so the rebinding itself must have saved the file.
  std::ifstream in(engine->Prefs().Folder() + "/bindings.json");
  std::stringstream saved;
  saved << in.rdbuf();
  // Compared as parsed JSON, so spacing does not matter. The file holds just the rebound action,
  // with "i" in place of the down arrow chosen before.
  EXPECT_EQ(nlohmann::json::parse(saved.str()),
            nlohmann::json::parse(R"({"Acceleration": ["<Keyboard>/i"]})"));

  Menus()->Open("help");
  EXPECT_NE(Find("PauseMenus/Help/Text")->GetComponent<Text>()->GetText().find("Drive: I | RT"),
            std::string::npos)
      << "the help shows the new key";
  Keyboard("p");  // resume and drive
  ASSERT_FALSE(Menus()->Paused());
  // The former key must no longer drive. It is released before "i" goes down, so the full
  // acceleration below comes from the new key alone.
  Key("w", true);
  Frames(2);
  EXPECT_EQ(Driver()->Acceleration(), 0.0f);
  Key("w", false);
  Key("i", true);
  Frames(2);
  EXPECT_EQ(Driver()->Acceleration(), 1.0f);
}

TEST_F(GameMenusTest, TheShowroomIsPlayedWithAGamepadAlone) {
  // The track is listed again at index 4 so that the truck's first level, checked at the end, has
  // a scene to load.
  engine->Scenes().SetBuildList({"scenes/showroom.json", "scenes/loader.json", "scenes/test_track.json",
                                 "scenes/test_track_night.json", "scenes/test_track.json"});
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(2);
  Viewer* showroom = Find("Showroom")->GetComponent<Viewer>();
  Pad("dpad/up");
  EXPECT_EQ(Selected(), "Start") << "the first move shows the focus on the start button";
  // The car arrows sit side by side above the start button.
  Pad("dpad/up");
  ASSERT_EQ(Selected(), "Previous");
  Pad("dpad/right");
  ASSERT_EQ(Selected(), "Next");
  Pad("buttonSouth");
  EXPECT_EQ(showroom->activeObjectName, "Truck");
  Pad("dpad/left");
  ASSERT_EQ(Selected(), "Previous");
  // Across to the paint column on the left and up it.
  Pad("dpad/left");
  ASSERT_EQ(Selected(), "RimsToggle");
  Pad("dpad/up");
  ASSERT_EQ(Selected(), "BodyToggle");
  Pad("buttonSouth");
  // One more frame for the picker to open before its state is read.
  Frames(1);
  ASSERT_TRUE(Find("Canvas/BodyPicker")->ActiveSelf());
  Pad("dpad/down");
  ASSERT_EQ(EventSystem::Current()->Selected()->transform().Parent()->object().Name(), "BodyPicker");
  ASSERT_EQ(Selected(), "Color2");
  Pad("buttonSouth");
  // The stored number is that of the swatch, Color2.
  EXPECT_EQ(engine->Prefs().GetInt("car", -1), 2) << "painted with the focused swatch";

  // Back down to the start button and into the levels.
  // Along the swatches to the last one, on to the car arrows on the right, then down.
  for (const char* step : {"dpad/right", "dpad/right", "dpad/right", "dpad/right", "dpad/down"}) Pad(step);
  ASSERT_EQ(Selected(), "Start");
  Pad("buttonSouth");
  Frames(1);
  ASSERT_TRUE(Find("Canvas/Levels")->ActiveSelf());
  EXPECT_EQ(Selected(), "Level1") << "the focus goes into the level list as it opens";
  Pad("dpad/down");
  EXPECT_EQ(Selected(), "Level2");
  Pad("dpad/up");
  ASSERT_EQ(Selected(), "Level1");
  Pad("buttonSouth");
  // Before :: the name lookup considers types and namespaces but not functions, so this finds the
  // LoadLevel class although the fixture has a method of that name.
  EXPECT_EQ(LoadLevel::levelIndex(*engine), 4) << "the truck's first level";
  // One step of Next from the first vehicle, so the truck is stored as 1.
  EXPECT_EQ(engine->Prefs().GetInt("car_selected", -1), 1);
}

TEST_F(GameMenusTest, TheShowroomSettingsOpenWithStartAndCloseWithBack) {
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(2);
  Pad("start");
  ASSERT_EQ(Menus()->OpenPage(), "settings");
  EXPECT_EQ(Selected(), "Quality");
  // With no pause menu beneath it, the settings page closes to no page at all.
  Pad("buttonEast");
  EXPECT_EQ(Menus()->OpenPage(), "");
  EXPECT_EQ(Selected(), "SettingsButton") << "the focus goes back where the page came from";
}

TEST_F(GameMenusTest, ThePauseMenusPhotoEntryLeavesTheMenuForPhotoMode) {
  // The recorder comes first because the director is constructed with a reference to it.
  WorldRecorder& recorder = engine->AddSubsystem<WorldRecorder>(*engine, 20.0f);
  ReplayDirector& director = engine->AddSubsystem<ReplayDirector>(*engine, recorder);
  LoadLevel();
  Frames(10);
  struct Way {
    const char* name;
    std::function<void()> choose;  ///< from the pause menu just opened, Resume selected
  };
  const Way ways[] = {
      {"keyboard",
       [&] {
         // Photo is the seventh entry, six moves below Resume.
         for (int i = 0; i < 6; ++i) Keyboard("downArrow");
         ASSERT_EQ(Selected(), "Photo");
         Keyboard("enter");
       }},
      {"gamepad",
       [&] {
         for (int i = 0; i < 6; ++i) Pad("dpad/down");
         ASSERT_EQ(Selected(), "Photo");
         Pad("buttonSouth");
       }},
      {"touch", [&] { TapWithFinger("PauseMenus/Pause/Photo"); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Keyboard("p");
    ASSERT_TRUE(Menus()->Paused());
    way.choose();
    EXPECT_FALSE(Menus()->Paused());
    EXPECT_EQ(Menus()->OpenPage(), "") << "the menu is gone from the photo";
    EXPECT_EQ(director.Mode(), ReplayMode::Photo);
    const double time = engine->GetTime().TimeD();
    Frames(5);
    EXPECT_EQ(engine->GetTime().TimeD(), time) << "photo mode stands still";
    // Ends photo mode with the game running again, so the next way can open the menu with "p".
    Keyboard("f6");
    EXPECT_EQ(director.Mode(), ReplayMode::Live);
    Frames(2);
    EXPECT_GT(engine->GetTime().TimeD(), time) << "and play goes on after it";
  }
}

TEST_F(GameMenusTest, ThePhotoEntryWithoutPhotoModeSaysSo) {
  LoadLevel();
  Keyboard("p");
  // No replay director was added to this engine; the menu has to stay open with a message instead
  // of closing into a mode that is not there.
  Menus()->EnterPhoto();
  EXPECT_EQ(Menus()->Message(), "Photo mode is not available here");
  EXPECT_TRUE(Menus()->Paused());
}

TEST_F(GameMenusTest, AScreenshotWithoutAWindowSaysSo) {
  LoadLevel();
  Keyboard("f12");
  EXPECT_EQ(Menus()->Message(), "Screenshots need a window");
}

TEST_F(GameMenusTest, ImpactsRumbleThePadByTheirStrengthUnlessTurnedOff) {
  LoadLevel();
  // The cast relies on the primary device of the Gamepad kind being a Gamepad.
  auto& pad = static_cast<Gamepad&>(input->context().PrimaryDevice(DeviceKind::Gamepad));
  CarController* car = GameController::Instance()->PlayerCar.Get();
  Frames(1);  // the rumble follows the player's car
  Collision hit;
  // Raises the car's own collision events directly, so the strength of a knock is exactly the
  // given speed and needs no crash; scrape selects the event for lasting contact.
  auto raise = [&](float speed, bool scrape) {
    hit.relativeVelocity = {0, 0, speed};
    (scrape ? car->CollisionStayAction : car->CollisionAction).Invoke(car, hit);
    Frames(6);  // past the shortest gap between pulses
  };
  raise(12.0f, false);
  // The serial goes up with each pulse, so an unchanged serial is how the test sees that nothing
  // was played.
  ASSERT_EQ(pad.lastRumble().serial, 1);
  const float strong = pad.lastRumble().low;
  raise(4.0f, false);
  ASSERT_EQ(pad.lastRumble().serial, 2);
  EXPECT_LT(pad.lastRumble().low, strong) << "a lighter knock, a lighter rumble";
  EXPECT_GT(pad.lastRumble().low, 0.0f);
  raise(0.5f, false);
  EXPECT_EQ(pad.lastRumble().serial, 2) << "a touch does not rumble";
  // The same speed as the first impact, so the weaker pulse can only come from the kind of
  // contact.
  raise(12.0f, true);
  EXPECT_EQ(pad.lastRumble().serial, 3);
  EXPECT_LT(pad.lastRumble().low, strong) << "a scrape buzzes lighter than the impact";
  // Takes effect on the next impact without reloading the level; the speed of 12 rumbled before,
  // so the setting is what silences it.
  engine->Prefs().SetInt(PlayerSettings::kRumble, 0);
  raise(12.0f, false);
  EXPECT_EQ(pad.lastRumble().serial, 3) << "rumble turned off in the settings";
}

}  // namespace
}  // namespace wf::test
