#include "session/telemetry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/input/input_system.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

// Full throttle from 0.5 s, a steer to the right between 3 and 3.5 s, throttle off at 5 s.
constexpr const char* kDriveScript = R"([
  { "t": 0.5, "press": "<Keyboard>/w" },
  { "t": 3.0, "press": "<Keyboard>/d" },
  { "t": 3.5, "release": "<Keyboard>/d" },
  { "t": 5.0, "release": "<Keyboard>/w" }
])";

struct RunResult {
  std::string telemetry;
  Vec3 start, end;
  float topSpeed = 0.0f;
  int topGear = 0;
  bool hasCar = false;
};

/// Drives the sedan on the test track with the script through the input system, writing
/// telemetry, for `frames` frames of 0.02 s.
RunResult ScriptedRun(const TempDir& dir, const std::string& name, int frames) {
  EngineSetup setup;
  setup.fixedDelta = 0.02f;
  auto engine = MakeTestEngine(dir, setup);
  RunResult r;
  // The level has no placed car: the game controller spawns the first car of the settings.
  GameSettings* game = B::GameSettings();
  if (!game) return r;
  if (game->AvailableVehicles.empty())
    game->AvailableVehicles.push_back(engine->Assets().Load<Template>("templates/vehicles/sedan.json"));
  const std::string path = dir.Path() + "/" + name;
  std::string error;
  EXPECT_TRUE(StartTelemetry(*engine, path, &error)) << error;
  EXPECT_EQ(InputSystem::Current()->LoadScriptText(kDriveScript), "");
  if (!engine->Scenes().LoadSceneNow("test_track")) return r;
  engine->RunFrame();
  GameController* gc = GameController::Instance();
  if (!gc || !gc->PlayerCar) return r;
  r.hasCar = true;
  Ref<CarController> car = gc->PlayerCar;
  r.start = car->transform().Position();
  for (int i = 0; i < frames && car; ++i) {
    engine->RunFrame();
    r.topSpeed = std::max(r.topSpeed, car->CurrentSpeed());
    r.topGear = std::max(r.topGear, car->CurrentGear());
  }
  if (car) r.end = car->transform().Position();
  engine.reset();  // closes the file
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  r.telemetry = ss.str();
  return r;
}

TEST(TelemetryRunTest, ScriptedDriveMovesTheSedanAndWritesOneLinePerStep) {
  TempDir dir;
  const int frames = 300;
  RunResult r = ScriptedRun(dir, "drive.jsonl", frames);
  ASSERT_TRUE(r.hasCar);
  // Under throttle the car drives off forwards in gear; the steer to the right turns it
  // toward +x.
  EXPECT_GT(r.end.z - r.start.z, 20.0f);
  EXPECT_GT(r.end.x - r.start.x, 2.0f);
  EXPECT_GT(r.topSpeed, 8.0f);
  EXPECT_GE(r.topGear, 1);

  std::istringstream lines(r.telemetry);
  std::string line;
  int count = 0, sedanLines = 0;
  double lastT = -1.0;
  bool steered = false;
  while (std::getline(lines, line)) {
    ++count;
    const auto j = nlohmann::json::parse(line);
    for (const char* key : {"t", "frame", "vehicle", "pos", "speed", "speedInHour", "velocityAngle", "rpm",
                            "gear", "load", "steer", "grounded", "wheels"})
      ASSERT_TRUE(j.contains(key)) << key << " missing in " << line;
    // Steps in time order; every vehicle of a step shares its time.
    EXPECT_GE(j["t"].get<double>(), lastT);
    lastT = j["t"].get<double>();
    if (j["vehicle"] != "Sedan") continue;
    ++sedanLines;
    EXPECT_NEAR(j["speedInHour"].get<float>(), j["speed"].get<float>() * 3.6f, 1e-3f);
    ASSERT_EQ(j["wheels"].size(), 4u);
    for (const auto& w : j["wheels"])
      for (const char* key : {"name", "rpm", "grounded", "forwardSlip", "sidewaysSlip", "slipNormalized",
                              "temperature", "surface"})
        ASSERT_TRUE(w.contains(key)) << key;
    if (std::abs(j["steer"].get<float>()) > 1.0f) steered = true;
  }
  // One line per physics step and vehicle (one step per frame of 0.02 s).
  EXPECT_GE(sedanLines, frames);
  EXPECT_LE(sedanLines, frames + 2);
  EXPECT_EQ(count % sedanLines, 0);
  EXPECT_TRUE(steered);
}

TEST(TelemetryRunTest, SameScriptGivesTheSameTelemetryTwice) {
  TempDir dir;
  RunResult a = ScriptedRun(dir, "a.jsonl", 200);
  RunResult b = ScriptedRun(dir, "b.jsonl", 200);
  ASSERT_TRUE(a.hasCar);
  ASSERT_FALSE(a.telemetry.empty());
  EXPECT_TRUE(a.telemetry == b.telemetry);
}

TEST(TelemetryTest, UnwritablePathIsReported) {
  TempDir dir;
  auto engine = MakeTestEngine(dir);
  std::string error;
  EXPECT_FALSE(StartTelemetry(*engine, dir.Path() + "/missing/folder/t.jsonl", &error));
  EXPECT_NE(error.find("cannot open telemetry file"), std::string::npos);
}

}  // namespace
}  // namespace wf::test
