// Rewinding a crash: the world put back at a recorded step must be that step's world, bit for
// bit, whatever happened after it (more dents, glass and lamps broken, parts torn loose and
// off, wheels knocked off).
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The crash-test runner belongs to the program (src/app); the suite compiles it in once
// (tests/damage/crash_sedan_test.cpp).
#include "platform/physics/physics_wheel.h"
#include "replay_fixture.h"
#include "support/test_engine.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

using WorldRewindTest = CrashRecordTest;

struct RewindCase {
  const char* name;
  int car;
  /// The crash knocks wheels off (besides tearing parts loose and off).
  bool wheelsOff;
  /// The world is walked through (shown) before it is restored, as a held rewind key and a
  /// replay do; otherwise restored straight from the present.
  bool shownFirst;
};

class WorldRewindCrashTest : public CrashRecordTest, public testing::WithParamInterface<RewindCase> {};

TEST_P(WorldRewindCrashTest, RewindPutsTheCrashBackExactlyAsItWasAtTheRecordedStep) {
  // A 64 km/h wall crash: the front dents over several steps, lamps and glass break, the
  // bumper comes loose, hangs and tears off; on the second car wheels are knocked off too.
  const RewindCase c = GetParam();
  auto& taker = engine->AddSubsystem<ShotTaker>(*recorder, 2);
  const CrashReport r = Crash(CrashTestOptions::Target::Wall, 64, c.car);
  ASSERT_GT(taker.midStep, 0u) << "the car was never hurt";
  ASSERT_FALSE(r.car.lampsBroken.empty());
  ASSERT_FALSE(taker.losses.empty()) << "nothing came off";
  const Losses most = taker.losses.back().losses;
  ASSERT_GT(most.fallen, 0) << "nothing fell off";
  if (c.wheelsOff) {
    ASSERT_GT(most.wheels, 0) << "no wheel was knocked off";
  }
  const std::vector<std::string> after = Differences(taker.before, taker.last);
  ASSERT_TRUE(Mentions(after, "mesh")) << First(after);
  ASSERT_TRUE(Mentions(after, "health of Headlamp")) << First(after);
  ASSERT_LE(recorder->RewindFloor(), taker.beforeStep) << "the crash removed no body from the world";

  // Back through each step after which more had come off (so each rewind puts back what came
  // off after it: a wheel, a fallen part onto its hinge, a hanging part onto the car), into
  // the middle of the crash, then to before it.
  std::vector<std::pair<uint64_t, const WorldShot*>> targets;
  for (auto it = taker.losses.rbegin(); it != taker.losses.rend(); ++it)
    targets.emplace_back(it->step, &it->shot);
  targets.emplace_back(taker.midStep, &taker.mid);
  targets.emplace_back(taker.beforeStep, &taker.before);
  uint64_t newest = recorder->NewestStep();
  for (auto [step, shot] : targets) {
    if (step > newest) continue;  // the middle shot came after a loss
    if (c.shownFirst) {
      recorder->ShowStep(recorder->OldestStep());
      recorder->ShowStep(step);
    }
    recorder->RestoreStep(step);
    newest = recorder->NewestStep();
    EXPECT_EQ(newest, step) << "the steps after the restored one are forgotten";
    const std::vector<std::string> left = Differences(*shot, WorldShot::Take());
    EXPECT_TRUE(left.empty()) << "step " << step << ": " << left.size()
                              << " differences, the first: " << First(left);
  }
  EXPECT_EQ(Losses::Count(), Losses{}) << "everything is back on";
  for (Wheel* w : FindObjectsOfType<Wheel>(true)) {
    EXPECT_TRUE(w->Enabled() && w->PhysicsWheel() && w->PhysicsWheel()->Enabled()) << w->object().Name();
    EXPECT_TRUE(w->Vehicle() && w->transform().IsChildOf(w->Vehicle()->transform())) << w->object().Name();
  }

  // And it drives on from there: the next steps are recorded after it. (The crash run's
  // pedals are gone with it.)
  for (VehicleController* v : FindObjectsOfType<VehicleController>()) v->SetCarControl(nullptr);
  engine->RunFrame(0.02f);
  EXPECT_EQ(recorder->NewestStep(), taker.beforeStep + 1);
  EXPECT_EQ(Losses::Count(), Losses{}) << "a part came off again at once";
}

INSTANTIATE_TEST_SUITE_P(Crashes, WorldRewindCrashTest,
                         testing::Values(RewindCase{"BumperTornOff", 0, false, false},
                                         RewindCase{"BumperTornOffShownFirst", 0, false, true},
                                         RewindCase{"WheelsKnockedOff", 1, true, false},
                                         RewindCase{"WheelsKnockedOffShownFirst", 1, true, true}),
                         [](const testing::TestParamInfo<RewindCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(WorldRewindTest, ShowingThePastAndComingBackLeavesTheWorldAsItWas) {
  auto& taker = engine->AddSubsystem<ShotTaker>(*recorder, 1);
  Crash(CrashTestOptions::Target::Wall, 64);
  const uint64_t newest = recorder->NewestStep();
  const WorldShot end = taker.last;
  // Through the whole record and back, as a replay that is left at once does.
  recorder->ShowStep(recorder->OldestStep());
  const std::vector<std::string> past = Differences(end, WorldShot::Take());
  EXPECT_TRUE(Mentions(past, "mesh")) << "the past shown has the dents of the present";
  EXPECT_TRUE(Mentions(past, "health of Headlamp")) << "the past shown has the broken lamps of the present";
  recorder->ShowStep(taker.midStep);
  recorder->ShowStep(newest);
  const std::vector<std::string> left = Differences(end, WorldShot::Take());
  EXPECT_TRUE(left.empty()) << left.size() << " differences, the first: " << First(left);
  EXPECT_EQ(recorder->NewestStep(), newest) << "showing keeps the record";
}

}  // namespace
}  // namespace wf::test
