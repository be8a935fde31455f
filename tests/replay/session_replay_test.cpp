// A session recorded while a scripted drive plays, then played back in a fresh engine: the
// telemetry of the two runs must be the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/settings.h"
#include "platform/input/input_system.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "replay/session_player.h"
#include "replay/session_recorder.h"
#include "replay/world_recorder.h"
#include "session/game_controller.h"
#include "session/telemetry.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

// Throttle on the keyboard, steering on a gamepad that the script plugs in (a device the
// replay must create), a glance with the mouse.
constexpr const char* kScript = R"([
  { "t": 0.3, "press": "<Keyboard>/w" },
  { "t": 1.5, "set": "<Gamepad>/leftStick/x", "value": 0.7 },
  { "t": 1.6, "mouseMove": [40, -10] },
  { "t": 2.4, "set": "<Gamepad>/leftStick/x", "value": 0.0 },
  { "t": 2.6, "press": "<Keyboard>/space" },
  { "t": 3.0, "release": "<Keyboard>/w" }
])";

/// Frame lengths that wander like a real display's, so a replay that ignored them would
/// step physics at other moments.
float FrameLength(int i) { return 0.011f + 0.004f * float(i % 7) + (i % 13 == 0 ? 0.03f : 0.0f); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::unique_ptr<Engine> LevelEngine(const TempDir& dir, uint64_t seed, const std::string& telemetry) {
  EngineSetup setup;
  auto engine = MakeTestEngine(dir, setup);
  if (GameSettings* game = B::GameSettings(); game && game->AvailableVehicles.empty())
    game->AvailableVehicles.push_back(engine->Assets().Load<Template>("templates/vehicles/sedan.json"));
  engine->Rand().Seed(seed);
  std::string error;
  EXPECT_TRUE(StartTelemetry(*engine, telemetry, &error)) << error;
  return engine;
}

TEST(SessionReplayTest, ReplayWritesTheRecordedTelemetryByteForByte) {
  TempDir dir;
  const std::string sessionPath = dir.Path() + "/drive.wfs";
  float travelled = 0.0f;
  {
    auto engine = LevelEngine(dir, 77, dir.Path() + "/recorded.jsonl");
    ASSERT_EQ(InputSystem::Current()->LoadScriptText(kScript), "");
    ASSERT_TRUE(engine->Scenes().LoadSceneNow("test_track"));
    SessionHeader header;
    header.level = "test_track";
    header.seed = 77;
    auto& recorder = engine->AddSubsystem<SessionRecorder>(*engine, header);
    Vec3 start;
    for (int i = 0; i < 220; ++i) {
      engine->RunFrame(FrameLength(i));
      if (i == 0) start = GameController::Instance()->PlayerCar->transform().Position();
    }
    travelled = (GameController::Instance()->PlayerCar->transform().Position() - start).Magnitude();
    std::string error;
    ASSERT_TRUE(recorder.Save(sessionPath, &error)) << error;
  }
  // The run did something worth replaying.
  EXPECT_GT(travelled, 5.0f);

  SessionFile session;
  std::string error;
  ASSERT_TRUE(LoadSession(sessionPath, session, &error)) << error;
  ASSERT_EQ(session.frames.size(), 220u);
  {
    auto engine = LevelEngine(dir, session.header.seed, dir.Path() + "/replayed.jsonl");
    SessionPlayer player(*engine, session);
    ASSERT_TRUE(engine->Scenes().LoadSceneNow(session.header.level));
    while (!player.Finished()) engine->RunFrame(player.NextFrameLength());
  }
  const std::string recorded = ReadAll(dir.Path() + "/recorded.jsonl");
  const std::string replayed = ReadAll(dir.Path() + "/replayed.jsonl");
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.size(), replayed.size());
  EXPECT_TRUE(recorded == replayed);
}

// Recording the world for replays only reads it: the same drive with and without the
// recorder (and a rewind's worth of records taken) writes the same telemetry.
TEST(SessionReplayTest, TheWorldRecorderDoesNotChangeTheDrive) {
  TempDir dir;
  std::string telemetry[2];
  for (int withRecorder = 0; withRecorder < 2; ++withRecorder) {
    const std::string path = dir.Path() + "/drive" + std::to_string(withRecorder) + ".jsonl";
    {
      auto engine = LevelEngine(dir, 5, path);
      if (withRecorder) engine->AddSubsystem<WorldRecorder>(*engine, 20.0f);
      ASSERT_EQ(InputSystem::Current()->LoadScriptText(kScript), "");
      ASSERT_TRUE(engine->Scenes().LoadSceneNow("test_track"));
      for (int i = 0; i < 200; ++i) engine->RunFrame(FrameLength(i));
      if (withRecorder) {
        EXPECT_GT(WorldRecorder::Of(*engine)->StepCount(), 150u);
      }
    }
    telemetry[withRecorder] = ReadAll(path);
  }
  ASSERT_FALSE(telemetry[0].empty());
  EXPECT_TRUE(telemetry[0] == telemetry[1]);
}

}  // namespace
}  // namespace wf::test
