// Every shipped vehicle stops at the crash-test wall and pole, up to the top speed the command
// line takes, and a run whose car does not stop at its target fails with one line.
#include <gtest/gtest.h>

#include <string>

#include "app/crash_scenario.h"
#include "core/settings.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_json.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "support/test_engine.h"
#include "vehicle/vehicle_controller.h"

namespace wf::test {
namespace {

const char* const kVehicleNames[] = {"sedan",   "truck",     "sport", "drift_coupe",
                                     "tractor", "bulldozer", "bike"};

struct StopCase {
  int car;
  CrashTestOptions::Target target;
  float kmh;
};

class CrashStopTest : public EngineTest {
 protected:
  EngineSetup Setup() const override {
    EngineSetup s;
    s.fixedDelta = 0.02f;
    return s;
  }
  void LoadSettings() {
    std::string error;
    ASSERT_TRUE(engine->Assets().TryLoad("resources/Settings.json", error)) << error;
  }
  /// A second after the impact is long enough for a car that went through the target or the
  /// floor to be well beyond it.
  static CrashTestOptions Options(const StopCase& c) {
    CrashTestOptions o;
    o.target = c.target;
    o.speedKmh = c.kmh;
    o.car = c.car;
    o.afterImpact = 1.0f;
    return o;
  }
};

class CrashStopTable : public CrashStopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CrashStopTable, TheCarEndsAtTheTarget) {
  LoadSettings();
  const StopCase c = GetParam();
  const CrashReport r = RunCrashScenario(*engine, Options(c));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.impactSpeedKmh, c.kmh, 0.03f * c.kmh) << "hit at the speed asked for";
  // Where the car is now, read from the scene: short of the target's face (at z = 0), on the
  // floor (its surface at y = 0) and not on its way anywhere.
  auto* car = FindObjectOfType<VehicleController>();
  ASSERT_NE(car, nullptr);
  const Vec3 centre = car->transform().TransformPoint(car->Bounds().center);
  EXPECT_LT(centre.z, 0.0f) << "beyond the target";
  EXPECT_GT(centre.y, 0.0f) << "under the floor";
  ASSERT_NE(car->RB(), nullptr);
  const Vec3 v = car->RB()->Velocity();
  EXPECT_LT(v.z, 2.0f) << "still on its way a second after the impact: " << v.x << " " << v.y << " " << v.z;
}

std::vector<StopCase> AllStopCases() {
  std::vector<StopCase> out;
  for (int car = 0; car < static_cast<int>(std::size(kVehicleNames)); ++car)
    for (auto target : {CrashTestOptions::Target::Wall, CrashTestOptions::Target::Pole})
      for (float kmh : {100.0f, 250.0f, 400.0f}) out.push_back({car, target, kmh});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryVehicle, CrashStopTable, ::testing::ValuesIn(AllStopCases()),
                         [](const auto& info) {
                           const StopCase& c = info.param;
                           return std::string(kVehicleNames[c.car]) +
                                  (c.target == CrashTestOptions::Target::Wall ? "_wall_" : "_pole_") +
                                  std::to_string(static_cast<int>(c.kmh));
                         });

TEST_F(CrashStopTest, ThereAreAsManyVehiclesAsTheTableNames) {
  LoadSettings();
  const GameSettings* gs = B::GameSettings();
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs->AvailableVehicles.size(), std::size(kVehicleNames))
      << "a vehicle missing from the crash table";
}

/// A modder's truck with continuous collision turned off goes through the wall at 250 km/h:
/// the run must say so in one line and fail.
TEST_F(CrashStopTest, ACarThatWentThroughTheWallFailsTheRunInOneLine) {
  LoadSettings();
  GameSettings* gs = B::GameSettings();
  ASSERT_NE(gs, nullptr);
  ASSERT_GT(gs->AvailableVehicles.size(), 1u);
  Template* truck = gs->AvailableVehicles[1].get();
  ASSERT_NE(truck, nullptr);
  nlohmann::json& body = truck->MutableData().root["components"][0];
  ASSERT_EQ(body["type"], "RigidBody");
  body["continuousCollision"] = false;

  CrashTestOptions o = Options({1, CrashTestOptions::Target::Wall, 250});
  ::testing::internal::CaptureStderr();
  const int code = RunCrashTest(*engine, o);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  // The run's last word, after whatever the log said.
  const size_t line = said.rfind("wreckfield: crash test failed: ");
  ASSERT_NE(line, std::string::npos) << said;
  EXPECT_EQ(said.find('\n', line), said.size() - 1) << "one line: " << said.substr(line);
  EXPECT_NE(said.find("the vehicle went through the wall", line), std::string::npos) << said.substr(line);
}

TEST(StopAtTargetError, TellsWhyTheCarDidNotStop) {
  struct Case {
    const char* name;
    std::string target;
    CrashStopTrack track;
    const char* says;  ///< start of the reason, "" when the car stopped
  };
  const Case cases[] = {
      {"stopped at the wall", "wall", {-2.2f, 0.02f, 0.01f, 0.6f}, ""},
      {"through the wall", "wall", {168.0f, 1.2f, 0.3f, 0.4f}, "the vehicle went through the wall"},
      {"deep in the pole", "pole", {-0.5f, 0.8f, 0.0f, 0.6f}, "the vehicle went 0.80 m into the pole"},
      {"under the floor", "wall", {-0.6f, 0.1f, 0.2f, -0.3f}, "the vehicle sank into the floor"},
      {"deep in the floor", "pole", {-2.0f, 0.1f, 0.9f, 0.2f}, "the vehicle sank into the floor"},
      // A parked car is pushed away or driven over: past its middle is no failure by itself.
      {"past a pushed parked car", "car", {16.0f, 0.07f, 0.05f, 0.8f}, ""},
      {"deep in a parked car", "car", {-1.0f, 0.7f, 0.0f, 0.8f}, "the vehicle went 0.70 m into the car"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = StopAtTargetError(c.target, c.track);
    if (*c.says == '\0') {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(why.find(c.says), 0u) << why;
    }
  }
}

}  // namespace
}  // namespace wf::test
