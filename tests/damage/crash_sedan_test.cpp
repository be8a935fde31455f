// Crash tests of the shipped sedan: square into a wall at 15, 64 and 100 km/h, headless with
// fixed steps. The figures are those of the report the crash-test runs write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

// The crash-test runner belongs to the program (src/app); its one file is compiled in here.
#include "app/crash_scenario.h"
#include "damage/detachable_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/scene_manager.h"
#include "support/test_engine.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

// Drives vehicles into a wall, a pole or another car and holds the figures of the resulting report
// to limits: dent depth, broken lamps and glass, lost parts and wheels, and the deceleration
// pulse. Most tests go through Crash, which loads the settings, runs one scenario on the fixture's
// engine and returns its report. Tests with several runs call TearDown and SetUp in between, so
// that a run does not start among the wrecks of the last. One test also inspects the scene as the
// crash left it.
class CrashSedanTest : public EngineTest {
 protected:
  EngineSetup Setup() const override {
    EngineSetup s;
    s.fixedDelta = 0.02f;
    return s;
  }
  // Returns a value, so it cannot use the ASSERT macros, which return nothing. A failed run is
  // recorded as a test failure, yet its report still reaches the caller, whose checks go on. The
  // settings are loaded before the scenario starts; car 0 is the sedan.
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
  // The same measure must reach 0.20 at 64 km/h, so this limit keeps a slow bump clearly apart
  // from a real crash.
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
  // Losing the front wheels must not take the rear ones along.
  EXPECT_FALSE(Has(r.car.wheelsLost, "WheelRL"));
}

TEST_F(CrashSedanTest, WithoutItsFrontWheelsTheBodyRestsOnTheGroundAndSoDoThePartsItLost) {
  const CrashReport r = Crash(CrashTestOptions::Target::Wall, 100);
  // The checks below make sense only with both front wheels gone; on its wheels the body would
  // stand higher.
  ASSERT_TRUE(Has(r.car.wheelsLost, "WheelFL") && Has(r.car.wheelsLost, "WheelFR"));
  Object* car = nullptr;
  // The scenario leaves its vehicles in the scene, and the report gives the object's name to find
  // this one by.
  for (VehicleController* v : FindObjectsOfType<VehicleController>())
    if (v->object().Name() == r.car.vehicle) car = &v->object();
  ASSERT_NE(car, nullptr);
  Transform* body = car->transform().Find("Body");
  ASSERT_NE(body, nullptr);
  auto* box = body->object().GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  // The front of the body is down on the floor (its top at y = 0) where the wheels were.
  const Vec3 c = box->Center(), h = box->Size() * 0.5f;
  // In the box's own space -h.y is the underside and +h.z the front, so the loop visits the two
  // lower front corners and turns them into world positions.
  for (float x : {-h.x, h.x}) {
    const Vec3 corner = body->TransformPoint(c + Vec3(x, -h.y, h.z));
    EXPECT_LT(corner.y, 0.05f) << "front corner at x " << x;
  }
  // The wheels and panels that came off lie still on the floor.
  for (DetachableObject* d : FindObjectsOfType<DetachableObject>()) {
    // Parts still on the car are passed over, as are detached ones without a body, which have no
    // velocity to test.
    if (!d->IsDetached() || !d->RB()) continue;
    EXPECT_LT(d->RB()->Velocity().Magnitude(), 0.2f) << d->object().Name();
    EXPECT_GT(d->RB()->Position().y, -0.05f) << d->object().Name() << " fell through the floor";
  }
  for (Wheel* w : FindObjectsOfType<Wheel>()) {
    // Dead wheels are the ones knocked off; they must have a body of their own to come to rest
    // with.
    if (!w->IsDead()) continue;
    RigidBody* rb = w->GetComponent<RigidBody>();
    ASSERT_NE(rb, nullptr) << w->object().Name();
    EXPECT_LT(rb->Velocity().Magnitude(), 0.2f) << w->object().Name();
    EXPECT_LT(rb->Position().y, 0.6f) << w->object().Name();
    EXPECT_GT(rb->Position().y, -0.05f) << w->object().Name() << " fell through the floor";
  }
}

// The sedan, the truck and the sport car into the wall: the front takes the hit up over
// several steps, and the crush grows with the speed.
TEST_F(CrashSedanTest, WallHitsAreSpreadOverSeveralStepsAndCrushMoreTheFasterTheyAre) {
  for (int car : {0, 1, 2}) {
    // Starts below any real depth so that the first speed passes, and starts afresh for the next
    // car.
    float last = -1;
    for (float kmh : {15.0f, 30.0f, 45.0f, 64.0f, 80.0f, 100.0f}) {
      const CrashReport r = Crash(CrashTestOptions::Target::Wall, kmh, car);
      // The 0.01 of slack is measured from the deepest dent so far, so small drops cannot add up
      // from speed to speed: after 0.30 and 0.29, the next must still reach 0.29.
      EXPECT_GE(r.car.crushDepth, last - 0.01f) << r.car.vehicle << " at " << kmh << " km/h";
      last = std::max(last, r.car.crushDepth);
      // An exact comparison works because kmh is copied from the same literal in the list.
      if (kmh == 64.0f) {
        EXPECT_GE(r.pulseSteps, 3) << r.car.vehicle;
        // Three steps of 0.02 s make 0.06 s; the 1e-4 absorbs rounding.
        EXPECT_GE(r.pulseLength, 0.06f - 1e-4f) << r.car.vehicle;
        EXPECT_LT(r.peakDecelerationG, 60.0f) << r.car.vehicle;
        EXPECT_GE(r.car.crushDepth, 0.20f) << r.car.vehicle;
        EXPECT_LE(r.car.crushDepth, 0.70f) << r.car.vehicle;
      }
      TearDown();
      // Also needed after the last run, because the test framework calls TearDown once more at the
      // end.
      SetUp();
    }
  }
}

TEST_F(CrashSedanTest, APoleAt64KmhCutsDeeperThanTheWall) {
  // Only the number is kept, so it outlives the engine that is torn down next.
  const float wall = Crash(CrashTestOptions::Target::Wall, 64).car.crushDepth;
  TearDown();
  SetUp();
  const CrashReport pole = Crash(CrashTestOptions::Target::Pole, 64);
  EXPECT_GE(pole.car.crushDepth, 0.25f);
  EXPECT_GT(pole.car.crushDepth, wall);
}

TEST_F(CrashSedanTest, TheWindscreenHoldsAt30KmhAndBreaksAt100) {
  EXPECT_FALSE(Has(Crash(CrashTestOptions::Target::Wall, 30).car.glassBroken, "Windscreen"));
  TearDown();
  SetUp();
  EXPECT_TRUE(Has(Crash(CrashTestOptions::Target::Wall, 100).car.glassBroken, "Windscreen"));
}

TEST_F(CrashSedanTest, TruckIntoTheSideOfTheSedanDentsItsSide) {
  std::string error;
  ASSERT_TRUE(engine->Assets().TryLoad("resources/Settings.json", error)) << error;
  // Crash has no parameter for the struck car, so the options are filled in here: the truck, 1,
  // drives into the sedan, 0. In the report, car is the one driving and targetCar the one hit.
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
  EXPECT_GT(r.targetCar.crushDepth, r.car.crushDepth) << "a door gives more than the truck's front";
  EXPECT_GT(r.car.maxVertexDisplacement, 0.02f) << "and the truck's front";
}

TEST_F(CrashSedanTest, PoleAt50KmhDentsTheFrontLocally) {
  const CrashReport r = Crash(CrashTestOptions::Target::Pole, 50);
  EXPECT_NEAR(r.impactSpeedKmh, 50.0f, 3.0f);
  // Looks at the vertex that moved furthest rather than at the crush depth.
  EXPECT_GT(r.car.maxVertexDisplacement, 0.1f);
}

}  // namespace
}  // namespace wf::test
