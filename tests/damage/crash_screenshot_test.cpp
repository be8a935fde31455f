// Pictures of crash tests for a person to judge: runs only when WF_CRASH_SHOTS names a folder
// (it needs a GL context: SDL_VIDEODRIVER=offscreen or a display). Writes
// sedan_wall_64.png (the sedan 1.5 s after hitting a wall at 64 km/h), sedan_wall_100.png (at
// 100 km/h, its front wheels knocked off), sedan_pole_64.png (a pole at 64 km/h),
// bike_wall_64.png (the bike into the wall, its rider thrown) and truck_into_sedan_side.png
// (the truck into the side of the parked sedan at 50 km/h; the truck backs off after 0.5 s,
// the picture is 3 s on).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/crash_scenario.h"
#include "platform/scene/asset_store.h"
#include "platform/setup/platform.h"
#include "session/game_types.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

void Shoot(CrashTestOptions o, const std::string& file) {
  TempDir prefs;
  EngineOptions eo;
  eo.headless = false;
  eo.contentDir = WF_CONTENT_DIR;
  eo.prefsDir = prefs.Path();
  eo.fixedDelta = 0.02f;
  PlatformOptions po;
  po.window = true;
  po.hiddenWindow = true;
  po.width = 1280;
  po.height = 720;
  auto engine = CreateEngine(eo, po);
  RegisterGameTypes(engine->Types());
  std::string error;
  ASSERT_TRUE(engine->Assets().TryLoad("resources/Settings.json", error)) << error;
  o.screenshotPath = file;
  const CrashReport r = RunCrashScenario(*engine, o);
  ASSERT_TRUE(r.ok) << r.error;
  std::printf("%s\n", CrashReportJson(r).c_str());
}

TEST(CrashScreenshots, SedanIntoWallAndPoleBikeIntoWallAndTruckIntoSedanSide) {
  const char* dir = std::getenv("WF_CRASH_SHOTS");
  if (!dir) GTEST_SKIP() << "set WF_CRASH_SHOTS to a folder to take the pictures";
  CrashTestOptions wall;
  wall.target = CrashTestOptions::Target::Wall;
  wall.speedKmh = 64;
  Shoot(wall, std::string(dir) + "/sedan_wall_64.png");
  CrashTestOptions fast = wall;
  fast.speedKmh = 100;
  fast.screenshotAfter = 2.5f;  // settled without its front wheels
  Shoot(fast, std::string(dir) + "/sedan_wall_100.png");
  CrashTestOptions pole = wall;
  pole.target = CrashTestOptions::Target::Pole;
  Shoot(pole, std::string(dir) + "/sedan_pole_64.png");
  CrashTestOptions bike = wall;
  bike.car = 6;
  Shoot(bike, std::string(dir) + "/bike_wall_64.png");
  CrashTestOptions side;
  side.target = CrashTestOptions::Target::Car;
  side.speedKmh = 50;
  side.car = 1;
  side.targetCar = 0;
  side.screenshotAfter = 3.0f;  // the truck has backed away from the dent
  Shoot(side, std::string(dir) + "/truck_into_sedan_side.png");
}

}  // namespace
}  // namespace wf::test
