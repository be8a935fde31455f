// Pictures for a person to judge what a player sees: runs only when WF_LOOK_SHOTS names a
// folder (it needs a GL context: SDL_VIDEODRIVER=offscreen or a display). Writes
//   city_trees.png     the follow camera with the car parked against a city tree
//   night_rear.png     the car from behind on the night level, lamps on
//   showroom.png       the showroom on the motorbike (display name, paint toggles off)
//   level_list.png     the showroom's level list
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontend/viewer.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render_system.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "session/game_controller.h"
#include "session/game_types.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

constexpr float kDt = 0.02f;

class LookShots : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("WF_LOOK_SHOTS");
    if (!d) GTEST_SKIP() << "set WF_LOOK_SHOTS to a folder to take the pictures";
    dir = d;
    EngineOptions eo;
    eo.headless = false;
    eo.contentDir = WF_CONTENT_DIR;
    eo.prefsDir = prefs.Path();
    eo.fixedDelta = kDt;
    PlatformOptions po;
    po.window = true;
    po.hiddenWindow = true;
    po.width = 1280;
    po.height = 720;
    engine = CreateEngine(eo, po);
    RegisterGameTypes(engine->Types());
    std::string error;
    ASSERT_TRUE(engine->Assets().TryLoad("resources/Settings.json", error)) << error;
    Viewer::SetLevelPictureFolder(*engine, WF_LEVEL_PICTURES_DIR);  // drawn by the build
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame(kDt);
  }
  void Shoot(const std::string& name) {
    RenderSystem* render = engine->Get<RenderSystem>();
    ASSERT_NE(render, nullptr);
    ASSERT_TRUE(render->RequestScreenshot(dir + "/" + name));
    Frames(1);
  }
  /// Loads a level and puts the player's car at `at`, facing `heading` degrees.
  CarController* Level(const std::string& scene, const Vec3& at, float heading) {
    EXPECT_NE(engine->Scenes().LoadSceneFile(scene), nullptr);
    Frames(1);
    GameController* gc = GameController::Instance();
    if (!gc || !gc->PlayerCar) return nullptr;
    CarController& car = *gc->PlayerCar;
    car.RB()->SetPosition(at);
    car.RB()->SetRotation(Quat::Euler(0, heading, 0));
    car.ResetVehicle();
    Frames(100);
    return &car;
  }

  TempDir prefs;
  std::string dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(LookShots, CityTrees) {
  ASSERT_NE(Level("scenes/city.json", {12.5f, 0.1f, -19.5f}, 0), nullptr);
  Shoot("city_trees.png");
}

TEST_F(LookShots, NightRear) {
  CarController* car = Level("scenes/test_track_night.json", {0, 0.1f, -150}, 0);
  ASSERT_NE(car, nullptr);
  Frames(50);
  Shoot("night_rear.png");
}

TEST_F(LookShots, ShowroomAndLevelList) {
  ASSERT_NE(engine->Scenes().LoadSceneFile("scenes/showroom.json"), nullptr);
  Frames(2);
  Viewer* viewer = FindObjectOfType<Viewer>();
  ASSERT_NE(viewer, nullptr);
  viewer->Previous();  // round to the last of the line-up, the motorbike
  Frames(90);          // the spot light opens
  Shoot("showroom.png");
  viewer->StartGG();
  Frames(10);
  Shoot("level_list.png");
}

}  // namespace
}  // namespace wf::test
