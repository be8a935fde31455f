// Rewinding a crash: the world put back at a recorded step must be that step's world, bit for
// bit, whatever happened after it (more dents, glass and lamps broken, parts torn loose).
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The crash-test runner belongs to the program (src/app); the suite compiles it in once
// (tests/damage/crash_sedan_test.cpp).
#include "replay_fixture.h"
#include "support/test_engine.h"
#include "vehicle/vehicle_controller.h"

namespace wf::test {
namespace {

using WorldRewindTest = CrashRecordTest;

TEST_F(WorldRewindTest, RewindPutsTheCrashBackExactlyAsItWasAtTheRecordedStep) {
  // A 64 km/h pole crash: the front dents over several steps, a headlamp and glass break,
  // nothing falls off (a part fallen off is not put back: the rewind stops there).
  auto& taker = engine->AddSubsystem<ShotTaker>(*recorder, 2);
  const CrashReport r = Crash(CrashTestOptions::Target::Pole, 64);
  ASSERT_GT(taker.midStep, 0u) << "the car was never hurt";
  ASSERT_FALSE(r.car.lampsBroken.empty());
  const std::vector<std::string> after = Differences(taker.before, taker.last);
  ASSERT_TRUE(Mentions(after, "mesh")) << First(after);
  ASSERT_TRUE(Mentions(after, "health of Headlamp")) << First(after);
  ASSERT_TRUE(Mentions(Differences(taker.mid, taker.last), "mesh")) << "no dent after the middle shot";
  ASSERT_LE(recorder->RewindFloor(), taker.beforeStep) << "nothing irreversible happens at the pole";

  // Into the middle of the crash (some dents stay), then to before it (none do).
  for (auto [step, shot] :
       {std::pair{taker.midStep, &taker.mid}, std::pair{taker.beforeStep, &taker.before}}) {
    recorder->RestoreStep(step);
    EXPECT_EQ(recorder->NewestStep(), step) << "the steps after the restored one are forgotten";
    const std::vector<std::string> left = Differences(*shot, WorldShot::Take());
    EXPECT_TRUE(left.empty()) << "step " << step << ": " << left.size()
                              << " differences, the first: " << First(left);
  }

  // And it drives on from there: the next steps are recorded after it. (The crash run's
  // pedals are gone with it.)
  for (VehicleController* v : FindObjectsOfType<VehicleController>()) v->SetCarControl(nullptr);
  engine->RunFrame(0.02f);
  EXPECT_EQ(recorder->NewestStep(), taker.beforeStep + 1);
}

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
