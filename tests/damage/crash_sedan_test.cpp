// Crash tests of the shipped sedan: square into a wall at 15, 64 and 100 km/h, headless with
// fixed steps. The figures are those of the report the crash-test runs write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

// The crash-test runner belongs to the program (src/app); its one file is compiled in here.
#include "app/crash_scenario.h"
#include "platform/scene/asset_store.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

class CrashSedanTest : public EngineTest {
 protected:
  EngineSetup Setup() const override {
    EngineSetup s;
    s.fixedDelta = 0.02f;
    return s;
  }
  CrashReport Crash(CrashTestOptions::Target target, float kmh, int car = 0) {
    std::string error;
    EXPECT_TRUE(engine->Assets().TryLoad("resources/Settings.json", error)) << error;
    CrashTestOptions o;
    o.target = target;
    o.speedKmh = kmh;
    o.car = car;
    const CrashReport r = RunCrashScenario(*engine, o);
    if (!r.ok) ADD_FAILURE() << r.error;
    std::printf("%s\n", CrashReportJson(r).c_str());
    return r;
  }
  static bool Has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  }
};

TEST_F(CrashSedanTest, WallAt15KmhLeavesASmallDentAndNothingLoose) {
  const CrashReport r = Crash(CrashTestOptions::Target::Wall, 15);
  EXPECT_NEAR(r.impactSpeedKmh, 15.0f, 1.5f);
  EXPECT_LT(r.car.crushDepth, 0.03f);
  EXPECT_TRUE(r.car.partsLoose.empty());
  EXPECT_TRUE(r.car.lampsBroken.empty());
}

TEST_F(CrashSedanTest, WallAt64KmhCrushesTheFrontAndBreaksTheHeadlamps) {
  const CrashReport r = Crash(CrashTestOptions::Target::Wall, 64);
  EXPECT_NEAR(r.impactSpeedKmh, 64.0f, 3.0f);
  EXPECT_GE(r.car.crushDepth, 0.20f);
  EXPECT_LE(r.car.crushDepth, 0.70f);
  EXPECT_TRUE(Has(r.car.lampsBroken, "HeadlampLeft"));
  EXPECT_TRUE(Has(r.car.lampsBroken, "HeadlampRight"));
  EXPECT_FALSE(Has(r.car.lampsBroken, "TailLampLeft")) << "the rear is untouched";
}

TEST_F(CrashSedanTest, WallAt100KmhAlsoTearsPartsLoose) {
  const CrashReport r = Crash(CrashTestOptions::Target::Wall, 100);
  EXPECT_NEAR(r.impactSpeedKmh, 100.0f, 5.0f);
  EXPECT_GE(r.car.crushDepth, 0.20f);
  EXPECT_FALSE(r.car.partsLoose.empty());
  EXPECT_TRUE(Has(r.car.lampsBroken, "HeadlampLeft"));
  EXPECT_TRUE(Has(r.car.wheelsLost, "WheelFL")) << "the front wheels are knocked off";
  EXPECT_FALSE(Has(r.car.wheelsLost, "WheelRL"));
}

TEST_F(CrashSedanTest, TruckIntoTheSideOfTheSedanDentsItsSide) {
  std::string error;
  ASSERT_TRUE(engine->Assets().TryLoad("resources/Settings.json", error)) << error;
  CrashTestOptions o;
  o.target = CrashTestOptions::Target::Car;
  o.speedKmh = 50;
  o.car = 1;
  o.targetCar = 0;
  const CrashReport r = RunCrashScenario(*engine, o);
  ASSERT_TRUE(r.ok) << r.error;
  std::printf("%s\n", CrashReportJson(r).c_str());
  EXPECT_NEAR(r.impactSpeedKmh, 50.0f, 3.0f);
  EXPECT_GT(r.targetCar.maxVertexDisplacement, 0.1f) << "the sedan's side is pushed in";
  EXPECT_GT(r.car.maxVertexDisplacement, 0.02f) << "and the truck's front";
}

TEST_F(CrashSedanTest, PoleAt50KmhDentsTheFrontLocally) {
  const CrashReport r = Crash(CrashTestOptions::Target::Pole, 50);
  EXPECT_NEAR(r.impactSpeedKmh, 50.0f, 3.0f);
  EXPECT_GT(r.car.maxVertexDisplacement, 0.1f);
}

}  // namespace
}  // namespace wf::test
