#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/derby_run.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_context.h"
#include "session/derby_driver.h"
#include "session/derby_hud.h"
#include "session/derby_match.h"
#include "session/derby_rules.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf {
namespace {

DerbyCarPose At(float x, float z, float headingDeg, float speed = 0) {
  const float h = headingDeg * 3.14159265f / 180.0f;
  const Vec3 fwd{std::sin(h), 0, std::cos(h)};
  return {{x, 0, z}, fwd, fwd * speed};
}

// A hunter aims at the face of the target it can reach: the tail from behind, the door from
// the side, and never the target's nose.
TEST(DerbyRules, AimPointIsTheFaceTheHunterSees) {
  const DerbyCarPose target = At(0, 0, 0);  // facing +z
  struct Case {
    const char* name;
    DerbyCarPose hunter;
    Vec3 expect;
  } cases[] = {
      {"behind", At(0, -20, 0), {0, 0, -2.0f}},
      {"on its right", At(20, 0, -90), {1.2f, 0, 0}},
      {"on its left", At(-20, 0, 90), {-1.2f, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 aim = DerbyAimPoint(c.hunter, target, 0.0f);
    EXPECT_NEAR(aim.x, c.expect.x, 1e-4f) << c.name;
    EXPECT_NEAR(aim.z, c.expect.z, 1e-4f) << c.name;
  }
  // In front: past the nose to one side, behind the front axle.
  const Vec3 ahead = DerbyAimPoint(At(0, 20, 180), target, 0.0f);
  EXPECT_LT(ahead.z, 0.0f);
  EXPECT_GT(std::fabs(ahead.x), 1.0f);
  // A moving target is met where it will be.
  DerbyCarPose moving = target;
  moving.velocity = {0, 0, 10};
  EXPECT_NEAR(DerbyAimPoint(At(20, 0, -90), moving, 1.0f).z, 10.0f, 1e-4f);
}

TEST(DerbyRules, SteeringTurnsTheNoseTowardsThePoint) {
  const DerbyCarPose car = At(0, 0, 0);
  struct Case {
    Vec3 point;
    float steer;
  } cases[] = {{{0, 0, 10}, 0.0f},
               {{10, 0, 10}, 1.0f},
               {{-10, 0, 10}, -1.0f},
               {{1, 0, 10}, 0.163f},
               {{0, 0, -10}, 1.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(SteerTowards(car, c.point, 35.0f), c.steer, 0.01f) << c.point.x << "," << c.point.z;
}

TEST(DerbyRules, TurnsBackOnlyBeyondTheSafeRadiusHeadingOut) {
  const DerbyArena arena{{0, 0, 0}, 48.0f};
  EXPECT_FALSE(MustTurnBack(arena, At(0, 40, 0)));    // inside, heading out
  EXPECT_TRUE(MustTurnBack(arena, At(0, 50, 0)));     // outside, heading out
  EXPECT_TRUE(MustTurnBack(arena, At(0, 50, 90)));    // outside, along the wall
  EXPECT_FALSE(MustTurnBack(arena, At(0, 50, 180)));  // outside, already coming back
}

TEST(DerbyRules, ACarIsOutWhenItCanNoLongerDrive) {
  struct Case {
    DerbyCarCondition c;
    DerbyOutReason expect;
  } cases[] = {
      {{0.5f, 4, 4, 0}, DerbyOutReason::None},
      {{1.0f, 4, 4, 0}, DerbyOutReason::Wrecked},
      {{0.2f, 3, 4, 0}, DerbyOutReason::None},        // three wheels still drive
      {{0.2f, 2, 4, 0}, DerbyOutReason::WheelsGone},  // two do not
      {{0.2f, 4, 6, 0}, DerbyOutReason::None},        // a six-wheeler on four
      {{0.2f, 3, 6, 0}, DerbyOutReason::WheelsGone},
      {{0.2f, 1, 2, 0}, DerbyOutReason::WheelsGone},  // a bike on one wheel
      {{0.2f, 4, 4, 9.9f}, DerbyOutReason::None},
      {{0.2f, 4, 4, 10.0f}, DerbyOutReason::Stuck},
  };
  for (const Case& k : cases)
    EXPECT_EQ(DerbyOutCheck(k.c), k.expect)
        << k.c.damage << " " << k.c.wheelsLeft << "/" << k.c.wheelCount << " " << k.c.stuckSeconds;
  EXPECT_EQ(DerbyHitDamage(3.0f), 0.0f);  // a touch
  EXPECT_NEAR(DerbyHitDamage(40.0f) * 5.0f, 1.0f, 1e-5f);
}

class DerbyLevelTest : public test::EngineTest {
 protected:
  void StartDerby(int opponents, bool autopilot) {
    DerbyOptions& o = DerbyMatch::Options(*engine);
    o.opponents = opponents;
    o.autopilotPlayer = autopilot;
    ASSERT_TRUE(engine->Scenes().LoadSceneNow("arena"));
    Frames(2);
    match = DerbyMatch::Instance();
    ASSERT_TRUE(match && match->Running());
  }
  DerbyMatch* match = nullptr;
};

// Hunters turn their noses onto the car they picked, and close in on it.
TEST_F(DerbyLevelTest, OpponentsTurnTowardsTheirTargets) {
  StartDerby(4, false);
  ASSERT_EQ(match->Entrants().size(), 5u);
  Frames(10);  // every driver has picked a target
  struct Start {
    CarController* target;
    float bearing, distance;
  };
  std::map<DerbyDriver*, Start> start;
  for (const DerbyEntrant& e : match->Entrants()) {
    if (e.player) continue;
    auto* d = e.car->GetComponent<DerbyDriver>();
    ASSERT_TRUE(d && d->Target());
    DerbyCarPose self{e.car->transform().Position(), e.car->transform().Forward(), {}};
    start[d] = {d->Target(), std::fabs(BearingTo(self, d->Target()->transform().Position())),
                Vec3::Distance(self.position, d->Target()->transform().Position())};
  }
  Frames(75);  // 1.5 s
  int turned = 0, compared = 0;
  for (auto& [d, s] : start) {
    if (d->Target() != s.target) continue;  // it changed its mind: nothing to compare
    ++compared;
    DerbyCarPose self{d->Vehicle()->transform().Position(), d->Vehicle()->transform().Forward(), {}};
    const float bearing = std::fabs(BearingTo(self, s.target->transform().Position()));
    const float distance = Vec3::Distance(self.position, s.target->transform().Position());
    if ((bearing < 20.0f || bearing < s.bearing * 0.5f) && distance < s.distance)
      ++turned;
    else
      ADD_FAILURE() << "bearing " << s.bearing << " -> " << bearing << ", distance " << s.distance << " -> "
                    << distance;
  }
  EXPECT_GE(compared, 2);
  EXPECT_EQ(turned, compared);
}

// A full field's damage meters on a desktop screen: every row on the screen and none under
// the dashboard's dial in the bottom right corner.
TEST_F(DerbyLevelTest, AFullFieldsMetersStayClearOfTheDial) {
  UiContext::Of(*engine).SetScreenSize({1280, 720});
  StartDerby(20, false);
  Frames(3);
  UiContext::Of(*engine).LayoutAll();
  auto huds = FindObjectsOfType<DerbyHud>();
  ASSERT_EQ(huds.size(), 1u);
  ASSERT_TRUE(huds.front()->Meters);
  const Rect meters = huds.front()->Meters->ScreenRect();
  const RectTransform* dial = nullptr;
  for (RectTransform* rt : FindObjectsOfType<RectTransform>())
    if (rt->object().Name() == "Dial" && rt->object().ActiveInHierarchy()) dial = rt;
  ASSERT_NE(dial, nullptr);
  const Rect d = dial->ScreenRect();
  EXPECT_TRUE(meters.xMin() >= 0 && meters.yMin() >= 0 && meters.xMax() <= 1280 && meters.yMax() <= 720);
  EXPECT_FALSE(meters.xMin() < d.xMax() && d.xMin() < meters.xMax() && meters.yMin() < d.yMax() &&
               d.yMin() < meters.yMax())
      << "meters " << meters.x << "," << meters.y << " " << meters.width << "x" << meters.height << ", dial "
      << d.x << "," << d.y << " " << d.width << "x" << d.height;
}

// The whole match headless: ten opponents, a winner inside the time limit, and (as the report
// tells) every opponent hurt and nearly every one hurting others. Which car lands which hit
// changes with every change to the physics, so the test asks for the field in the fight, not
// for one car's luck: a car can be wrecked by the first charge before it reaches anyone.
TEST_F(DerbyLevelTest, AHeadlessDerbyEndsWithAWinnerAndEveryoneInTheFight) {
  test::TempDir out;
  DerbyRunOptions run;
  run.opponents = 10;
  run.reportPath = out.Path() + "/derby.json";
  ASSERT_EQ(RunHeadlessDerby(*engine, run), 0);
  std::ifstream in(run.reportPath);
  const nlohmann::json report = nlohmann::json::parse(in);
  EXPECT_TRUE(report["over"].get<bool>());
  EXPECT_LE(report["duration_s"].get<float>(), DerbyMatch::kTimeLimit + 0.1f);
  ASSERT_TRUE(report["winner"].is_string());
  ASSERT_EQ(report["cars"].size(), 11u);
  EXPECT_EQ(report["cars"][0]["place"].get<int>(), 1);
  EXPECT_EQ(report["cars"][0]["name"], report["winner"]);
  int hurting = 0, outs = 0;
  for (const auto& car : report["cars"]) {
    outs += car["out"] == "driving" ? 0 : 1;
    if (car["player"].get<bool>()) continue;
    EXPECT_GT(car["damage"].get<float>(), 0.0f) << car.dump();
    hurting += car["damage_dealt"].get<float>() > 0.0f && car["hits_dealt"].get<int>() > 0 ? 1 : 0;
  }
  EXPECT_GE(hurting, 8) << report.dump(1);
  // All but the winner are out, unless the clock decided it.
  if (!report["decided_on_time"].get<bool>()) {
    EXPECT_EQ(outs, 10);
  }
}

}  // namespace
}  // namespace wf
