/*
 * Writes small level files as JSON, loads them into a test engine and checks what the level's
 * controller does with cars, player rig, time scale and shortcuts. The controller does its set-up
 * in the first frame after loading, so preferences, options and settings have to be in place
 * before the level is loaded. From then on the tests act through key taps, direct calls or moved
 * cars, and read the result from the controller's public fields. Levels with isGame false register
 * a controller but get no player, which leaves the test free to supply its own cars.
 */
#include "session/game_controller.h"

#include <gtest/gtest.h>

#include "camera/camera_controller.h"
#include "camera/player_fixture.h"
#include "core/driving_level.h"
#include "core/mobile_platform.h"
#include "input/user_input.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/graphic.h"
#include "session/player_controller.h"
#include "vehicle/player_car.h"

namespace wf::test {
namespace {

using nlohmann::json;

// Tests that need several cases or another settings list call TearDown and SetUp again in their
// own body. Pointers into the engine, and the templates of the earlier set-up, must not be carried
// across that restart.
class GameControllerTest : public PlayerTest {
 protected:
  /// Car templates Car0..Car4 and settings that list them (and the shipped rigs).
  void SetUp() override {
    PlayerTest::SetUp();
    std::vector<AssetRef<Template>> list;
    for (int i = 0; i < 5; ++i) list.push_back(AddCarTemplate("Car" + std::to_string(i)));
    templates = list;
    UseSettings(list);
  }

  // Cars stand 10 units apart along x, so Car3 is at x = 30 and they do not start inside each
  // other. With active false the car is in the level but switched off.
  json CarInstance(int i, bool active = true) {
    return {{"template", "templates/test/Car" + std::to_string(i) + ".json"},
            {"name", "Car" + std::to_string(i)},
            {"position", {i * 10.0f, 0.0f, 0.0f}},
            {"active", active}};
  }
  /// Loads a level file with the given objects and a GameController with `controller`
  /// fields, then runs the first frame (the controller's start).
  GameController* LoadLevel(const std::string& name, json objects, json controller = json::object()) {
    // Both JSON arguments are taken by value, so the caller's copies stay unchanged. The
    // controller object goes in last, after the caller's objects, and callers pass only its fields
    // because the type is filled in here.
    controller["type"] = "GameController";
    objects.push_back({{"name", "GameController"}, {"components", json::array({controller})}});
    const std::string path =
        prefsDir.Write("scenes/" + name + ".json", json{{"name", name}, {"objects", objects}}.dump());
    // A level that fails to load gives null, as does a missing controller, so tests assert on the
    // result before using it.
    if (!engine->Scenes().LoadSceneFile(path)) return nullptr;
    Frames(1);
    return GameController::Instance();
  }
  // Components are matched by type name, and only those on the object itself, not on its children.
  // An object with no listener counts as not enabled.
  static bool ListenerEnabled(const Object& o) {
    for (const auto& c : o.Components())
      if (c->TypeName() == "AudioListener") return c->Enabled();
    return false;
  }
  // Gives null when there is no player or the player is not a PlayerController, so it also serves
  // as a check of the rig's type.
  PlayerController* Rig(GameController& gc) { return dynamic_cast<PlayerController*>(gc.Player.Get()); }

  // Same order as the settings list made in SetUp: templates[2] is Car2.
  std::vector<AssetRef<Template>> templates;
};

// Which placed car the player gets: the stored choice, the truck-level rule, the command
// line override, and an out-of-range stored value.
TEST_F(GameControllerTest, PicksThePlacedCarByStoredChoiceAndActivatesIt) {
  struct Case {
    const char* level;
    int stored;
    int forced;
    int expected;
  };
  // With five cars, a stored 3 picks Car3, but on level_truck_yard the same 3 is ignored and Car0
  // is used. A forced 4 beats a stored 1. A stored 9 is past the last index, 4, and falls back to
  // Car0. A forced value of -1 means no override.
  const Case cases[] = {{"level_cars", 3, -1, 3},
                        {"level_truck_yard", 3, -1, 0},
                        {"level_cars", 1, 4, 4},
                        {"level_cars", 9, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " stored " + std::to_string(c.stored));
    // The test framework has already run SetUp once, so each case first ends that run. Otherwise
    // the stored choice, the override and the loaded level of one case would reach the next.
    TearDown();
    SetUp();
    engine->Prefs().SetInt("car_selected", c.stored);
    GameController::Options(*engine).carOverride = c.forced;
    // The capture has to exist before the level loads, since the message it looks for is logged
    // during the controller's start.
    LogCapture logs;
    json objects = json::array();
    // Only the expected car is placed switched off. Finding it active afterwards proves that the
    // controller switched it on.
    for (int i = 0; i < 5; ++i) objects.push_back(CarInstance(i, i != c.expected));
    GameController* gc = LoadLevel(c.level, objects, {{"AllCars", {"Car0", "Car1", "Car2", "Car3", "Car4"}}});
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->PlayerCar);
    const std::string expected = "Car" + std::to_string(c.expected);
    EXPECT_EQ(gc->PlayerCar->object().Name(), expected);
    EXPECT_TRUE(gc->PlayerCar->object().ActiveInHierarchy());
    PlayerController* rig = Rig(*gc);
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->object().Name(), "PlayerController_" + expected);
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "Player for " + expected + " is initialized"));
    // The rig's input controller drives the car.
    EXPECT_EQ(dynamic_cast<UserInput*>(gc->PlayerCar->CarControl()),
              rig->object().GetComponentInChildren<UserInput>());
  }
}

TEST_F(GameControllerTest, PlacedCarsMissingFromTheListAreAppendedOnce) {
  json objects = json::array({CarInstance(0), CarInstance(1), CarInstance(2)});
  // The list names Car1 alone, so the result must be Car1, Car0, Car2. A size of 3 shows that Car1
  // was not added a second time when the scene's cars were collected.
  GameController* gc = LoadLevel("level_cars", objects, {{"AllCars", {"Car1"}}});
  ASSERT_NE(gc, nullptr);
  ASSERT_EQ(gc->AllCars.size(), 3u);
  EXPECT_EQ(gc->AllCars[0]->object().Name(), "Car1");
  // The others follow in scene order.
  EXPECT_EQ(gc->AllCars[1]->object().Name(), "Car0");
  EXPECT_EQ(gc->AllCars[2]->object().Name(), "Car2");
}

TEST_F(GameControllerTest, LevelWithoutCarsSpawnsTheFirstCarTemplateAtTheSpawnPoint) {
  TearDown();
  SetUp();
  auto prop = AddTemplate("templates/test/Crate.json", {{"name", "Crate"}});
  // The crate comes first and is no car, so taking entry 0 blindly would fail here. The first car
  // in this list is Car2, at index 1.
  UseSettings({prop, templates[2], templates[3]});
  json spawn = {{"name", "Spawn"}, {"tag", "Respawn"}, {"position", {10, 1, 5}}, {"rotation", {0, 90, 0}}};
  GameController* gc = LoadLevel("level_empty", json::array({spawn}));
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->PlayerCar);
  EXPECT_EQ(gc->PlayerCar->object().Name(), "Car2");
  const Transform& t = gc->PlayerCar->transform();
  EXPECT_NEAR(Vec3::Distance(t.Position(), {10, 1, 5}), 0.0f, 1e-4f);
  EXPECT_NEAR(Quat::Angle(t.Rotation(), Quat::Euler(0, 90, 0)), 0.0f, 0.05f);
  ASSERT_FALSE(gc->AllVehicles.empty());
  EXPECT_EQ(gc->AllVehicles.back(), templates[2]);
  EXPECT_EQ(gc->AllCars.back(), gc->PlayerCar);
  // Only the template that was spawned is listed, not all three from the settings.
  ASSERT_EQ(gc->VehicleTemplates.size(), 1u);
  EXPECT_EQ(gc->VehicleTemplates[0], templates[2]);
}

TEST_F(GameControllerTest, CarOverrideSpawnsThatVehicleInALevelWithoutCars) {
  // With no placed cars the override counts through the settings list from SetUp, where index 3 is
  // Car3.
  GameController::Options(*engine).carOverride = 3;
  json spawn = {{"name", "Spawn"}, {"tag", "Respawn"}};
  GameController* gc = LoadLevel("level_empty", json::array({spawn}));
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->PlayerCar);
  EXPECT_EQ(gc->PlayerCar->object().Name(), "Car3");
}

// Wheels, balance and body deformation ask core whether this is a driving level, and the
// on-screen wheel and headlamps ask vehicle for the player's car: both answers follow the
// registered controller, and end with it (a later showroom is no driving level).
TEST_F(GameControllerTest, DrivingLevelAndPlayerCarLastAsLongAsTheController) {
  EXPECT_FALSE(IsDrivingLevel(*engine));
  EXPECT_EQ(PlayerCarOf(*engine), nullptr);
  // With isGame false the controller registers without choosing a car. This separates the two
  // answers: the level already counts as a driving level while the player's car is still null.
  GameController* gc = LoadLevel("level_flag", json::array(), {{"isGame", false}});
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(IsDrivingLevel(*engine));
  EXPECT_EQ(PlayerCarOf(*engine), nullptr);
  RigTestCar* car = MakeCar("Car0");
  gc->PlayerCar = car;
  EXPECT_EQ(PlayerCarOf(*engine), car);
  Destroy(&gc->object());
  // Destruction takes effect at the end of a frame, so one has to pass before the lookups can
  // change.
  Frames(1);
  EXPECT_FALSE(IsDrivingLevel(*engine));
  EXPECT_EQ(PlayerCarOf(*engine), nullptr);
}

TEST_F(GameControllerTest, NextCarWrapsAround) {
  struct Case {
    int cars;
    int player;  // index in the list; -1 none; -2 a car outside the list
    int expected;
  };
  // From index 2 of three the next is 0, and from 0 it is 1. With no player the result is as if
  // the first car were current: 1 of three cars, or 0 when there is only one. A car outside the
  // list leads to index 0.
  const Case cases[] = {{3, 2, 0}, {3, 0, 1}, {3, -1, 1}, {1, -1, 0}, {3, -2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("cars " + std::to_string(c.cars) + " player " + std::to_string(c.player));
    TearDown();
    SetUp();
    GameController* gc = LoadLevel("level_setup_off", json::array(), {{"isGame", false}});
    ASSERT_NE(gc, nullptr);
    std::vector<RigTestCar*> cars;
    for (int i = 0; i < c.cars; ++i) {
      cars.push_back(MakeCar("Car" + std::to_string(i)));
      gc->AllCars.emplace_back(cars.back());
    }
    if (c.player >= 0) gc->PlayerCar = cars[static_cast<size_t>(c.player)];
    if (c.player == -2) gc->PlayerCar = MakeCar("Stranger");
    // Called directly because the "n" key does nothing in a level with isGame false. The call
    // itself still builds a rig for the chosen car.
    gc->SetNextCar();
    EXPECT_EQ(gc->PlayerCar.Get(), cars[static_cast<size_t>(c.expected)]);
    ASSERT_NE(Rig(*gc), nullptr);
    EXPECT_EQ(Rig(*gc)->Vehicle.Get(), cars[static_cast<size_t>(c.expected)]);
  }
}

TEST_F(GameControllerTest, SwitchingCarsBuildsANewRigAndLeavesTheOldCarDriverless) {
  GameController* gc = LoadLevel("level_cars", json::array({CarInstance(0), CarInstance(1)}));
  ASSERT_NE(gc, nullptr);
  // These are Refs rather than raw pointers because a Ref tests false once its object is
  // destroyed, which is how the test tells the removed rig from the surviving car.
  Ref<InitializePlayer> oldRig = gc->Player;
  Ref<CarController> oldCar = gc->PlayerCar;
  Tap("n");
  EXPECT_FALSE(oldRig);  // destroyed at the end of the frame of the switch
  ASSERT_TRUE(gc->Player);
  EXPECT_NE(gc->PlayerCar, oldCar);
  EXPECT_TRUE(oldCar);
  // The new rig's input controller took over the new car; the old car keeps no driver.
  EXPECT_NE(gc->PlayerCar->CarControl(), nullptr);
  EXPECT_EQ(oldCar->CarControl(), nullptr);
  // The sound is heard from the driven car only.
  EXPECT_TRUE(ListenerEnabled(gc->PlayerCar->object()));
  EXPECT_FALSE(ListenerEnabled(oldCar->object()));
}

TEST_F(GameControllerTest, TimeScaleStepsClampAndShowTheLabel) {
  GameController* gc = LoadLevel("level_setup_off", json::array(), {{"isGame", false}});
  ASSERT_NE(gc, nullptr);
  Text* label = CreateObject("TimeScale")->AddComponent<Text>();
  gc->TimeScaleText = label;
  struct Case {
    float start;
    std::vector<float> steps;
    float expected;
    bool shown;
    const char* text;
  };
  // Stepping down from 0.1 would give 0 and is held at 0.1; 1.9 plus two steps would give 2.1 and
  // is held at 2. The label hides at normal speed, yet its text is still updated. The last case
  // adds 0.1 nine times to 0.1, where float rounding may miss 1 slightly, and the label must still
  // hide and read 1.
  const Case cases[] = {
      {0.1f, {-0.1f}, 0.1f, true, "Time scale: 0.1"},
      {1.9f, {0.1f}, 2.0f, true, "Time scale: 2"},
      {1.9f, {0.1f, 0.1f}, 2.0f, true, "Time scale: 2"},
      {1.0f, {0.1f}, 1.1f, true, "Time scale: 1.1"},
      {1.0f, {0.1f, -0.1f}, 1.0f, false, "Time scale: 1"},
      {0.1f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 1.0f, false, "Time scale: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All cases share one controller and label, so the start value is set directly, without going
    // through ChangeTimeScale.
    engine->GetTime().SetTimeScale(c.start);
    for (float s : c.steps) gc->ChangeTimeScale(s);
    EXPECT_NEAR(engine->GetTime().TimeScale(), c.expected, 1e-5f);
    EXPECT_EQ(label->object().ActiveSelf(), c.shown);
    EXPECT_EQ(label->GetText(), c.text);
  }
}

TEST_F(GameControllerTest, ResetReplacesTheCarTwoMetresAboveWithItsTilt) {
  engine->Prefs().SetInt("car_selected", 1);
  json objects = json::array({CarInstance(0), CarInstance(1), CarInstance(2)});
  // AllVehicles runs parallel to AllCars: entry 1 is the template of Car1, the car that the reset
  // has to build again.
  GameController* gc =
      LoadLevel("level_cars", objects,
                {{"AllCars", {"Car0", "Car1", "Car2"}},
                 {"AllVehicles",
                  {"templates/test/Car0.json", "templates/test/Car1.json", "templates/test/Car2.json"}}});
  ASSERT_NE(gc, nullptr);
  Ref<CarController> old = gc->PlayerCar;
  ASSERT_TRUE(old);
  const Quat tilt = Quat::Euler(20, 30, 10);
  old->transform().SetPositionAndRotation({3, 1, 4}, tilt);
  Tap("f2");
  EXPECT_FALSE(old);
  ASSERT_TRUE(gc->PlayerCar);
  const Transform& t = gc->PlayerCar->transform();
  EXPECT_NEAR(Vec3::Distance(t.Position(), {3, 3, 4}), 0.0f, 1e-3f);
  EXPECT_NEAR(Quat::Angle(t.Rotation(), tilt), 0.0f, 0.05f);
  EXPECT_EQ(gc->Player->object().Name(), "PlayerController_Car1");
  EXPECT_EQ(gc->Player->Vehicle.Get(), gc->PlayerCar.Get());
  // The copy took the old car's place, so switching never lands on the destroyed car.
  EXPECT_EQ(gc->AllCars[1], gc->PlayerCar);
}

TEST_F(GameControllerTest, CarThatFallsOffTheLevelStartsAgainAtTheSpawnPoint) {
  engine->Prefs().SetInt("car_selected", 1);
  // The box is 1 high and centred at y = -0.5, so its top is at y = 0, and it reaches 25 units
  // each way in x and z. Both cars and the spawn point lie within it. The spawn object has no
  // Respawn tag here; the controller finds it through StartPosition.
  json objects =
      json::array({CarInstance(0),
                   CarInstance(1),
                   {{"name", "Ground"},
                    {"position", {0.0f, -0.5f, 0.0f}},
                    {"components", json::array({{{"type", "BoxCollider"}, {"size", {50, 1, 50}}}})}},
                   {{"name", "Spawn"}, {"position", {5.0f, 1.0f, -5.0f}}}});
  GameController* gc = LoadLevel("level_edge", objects,
                                 {{"AllCars", {"Car0", "Car1"}},
                                  {"StartPosition", "Spawn"},
                                  {"AllVehicles", {"templates/test/Car0.json", "templates/test/Car1.json"}}});
  ASSERT_NE(gc, nullptr);
  Ref<CarController> old = gc->PlayerCar;
  ASSERT_TRUE(old);
  // Another body leaving the level is not the player's business.
  Ref<CarController> other = gc->AllCars[0];
  other->transform().SetPosition({0, -100, 0});
  Frames(2);
  EXPECT_TRUE(other);
  EXPECT_EQ(gc->PlayerCar.Get(), old.Get());
  old->transform().SetPosition({0, -100, 0});  // over the edge and far down
  Frames(2);
  EXPECT_FALSE(old);
  ASSERT_TRUE(gc->PlayerCar);
  // The spawn point is at y = 1 and the car appears two units above it, hence 3, the same lift as
  // in a reset.
  EXPECT_NEAR(Vec3::Distance(gc->PlayerCar->transform().Position(), {5, 3, -5}), 0.0f, 1e-3f);
  EXPECT_EQ(gc->Player->Vehicle.Get(), gc->PlayerCar.Get());
  EXPECT_EQ(gc->AllCars[1], gc->PlayerCar);
}

TEST_F(GameControllerTest, ShortcutsWithoutSetUpOnlyChangeSpeedAndReload) {
  const std::string path = prefsDir.Write(
      "scenes/level_off.json",
      json{{"name", "level_off"},
           {"objects",
            json::array({{{"name", "GameController"},
                          {"components", json::array({{{"type", "GameController"}, {"isGame", false}}})}}})}}
          .dump());
  // Loaded by index from the build list instead of by path as in LoadLevel, so the level the
  // reload key brings back is a listed one.
  engine->Scenes().SetBuildList({path});
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(1);
  GameController* first = GameController::Instance();
  ASSERT_NE(first, nullptr);
  Tap("f2");
  Tap("n");
  EXPECT_FALSE(first->PlayerCar);
  EXPECT_FALSE(first->Player);
  Tap("numpadPlus");
  EXPECT_NEAR(engine->GetTime().TimeScale(), 1.1f, 1e-5f);
  Tap("numpadMinus");
  Tap("numpadMinus");
  // From 1.0, one step up gave 1.1 and two steps down give 0.9.
  EXPECT_NEAR(engine->GetTime().TimeScale(), 0.9f, 1e-5f);
  // Comparing raw pointers would not prove a reload, since the new controller could be given the
  // old one's address. The Ref turning false does.
  Ref<GameController> before = first;
  Tap("f3");
  EXPECT_FALSE(before);
  EXPECT_NE(GameController::Instance(), nullptr);
}

TEST_F(GameControllerTest, MobileFlagPicksThePhoneRig) {
  for (bool mobile : {false, true}) {
    SCOPED_TRACE(mobile ? "mobile" : "desktop");
    TearDown();
    SetUp();
    // Set before loading, because the rig is chosen when the controller starts.
    MobileOptions(*engine).forceMobile = mobile;
    GameController* gc = LoadLevel("level_cars", json::array({CarInstance(0)}));
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(IsMobilePlatform(), mobile);
    ASSERT_TRUE(gc->Player);
    auto* camera = gc->Player->object().GetComponentInChildren<CameraController>();
    ASSERT_NE(camera, nullptr);
    // The shipped phone rig has three follow presets, the desktop rig four; both end with the
    // driver's seat.
    EXPECT_EQ(camera->CameraPresets.size(), mobile ? 4u : 5u);
    EXPECT_TRUE(camera->CameraPresets.back().AtSeat);
  }
}

}  // namespace
}  // namespace wf::test
