// Things left lying about come to rest and fall asleep (the world stops simulating them), stay
// where they settled, and wake when something hits them.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "physics_fixture.h"

namespace wf::test::physics {
namespace {

// Builds small scenes from the physics fixture, steps the simulation until their bodies fall
// asleep, then checks that sleeping bodies hold still, wake on impact and keep their contacts. The
// helpers create the ground and the thin panel, and SecondsUntilAllSleep drives the clock for the
// tests, which check its result before relying on a sleeping body.
class RestingTest : public PhysicsTest {
 protected:
  /// Flat terrain whose surface is at y = 0 around the origin.
  void FlatTerrain() {
    Object* t = CreateObject("Terrain");
    // The heights are 1/4 of a vertical size of 4, so the surface lies 1 above the object; placing
    // the object at y = -1 brings it to 0. In x and z, -32 centres the 64-wide patch on the
    // origin.
    t->transform().SetPosition({-32, -1, -32});
    const int n = 33;
    t->AddComponent<TerrainCollider>()->SetHeights(n, n, std::vector<float>(n * n, 1.0f / 4.0f), {64, 4, 64});
  }
  RigidBody* Panel(const Vec3& pos, const Quat& rot) {
    Object* o = CreateObject("Panel");
    o->transform().SetPositionAndRotation(pos, rot);
    o->AddComponent<MeshCollider>()->SetMesh(PanelMesh({0.7f, 0.015f, 0.5f}));
    RigidBody* rb = o->AddComponent<RigidBody>();
    rb->SetMass(12);
    return rb;
  }

  /// Runs until every body sleeps (at most `seconds`); returns the time it took, or -1.
  float SecondsUntilAllSleep(const std::vector<RigidBody*>& bodies, float seconds) {
    // One step counts as 0.02 s, so a limit of 6 s gives 300 steps. Success returns at least 0.02,
    // which lets callers test for > 0.
    for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
      Steps(1);
      // The bodies must all be asleep after the same step; one that slept earlier but was woken by
      // a neighbour counts as awake again.
      bool all = true;
      for (RigidBody* b : bodies) all = all && b->IsSleeping();
      if (all) return (i + 1) * 0.02f;
    }
    return -1;
  }
};

TEST_F(RestingTest, LooseThingsComeToRestAndSleepWhereTheySettled) {
  struct Case {
    const char* name;
    int ground;  // 0 floor, 1 flat terrain, 2 rolling terrain
    std::function<std::vector<RigidBody*>()> make;
  };
  // The bodies are built by lambdas, not here, because they must be created after the loop has set
  // up the world and the ground for their case.
  const Case cases[] = {
      {"crate dropped on the floor", 0,
       [this]() {
         return std::vector<RigidBody*>{DynamicBox("Crate", {0, 1.5f, 0}, {1.2f, 1.2f, 1.2f}, 60)};
       }},
      {"crate dropped on terrain", 1,
       [this]() {
         return std::vector<RigidBody*>{DynamicBox("Crate", {0.3f, 1.5f, 0.2f}, {1.2f, 1.2f, 1.2f}, 60)};
       }},
      {"small light box", 0,
       [this]() {
         return std::vector<RigidBody*>{DynamicBox("Box", {0, 0.5f, 0}, {0.2f, 0.1f, 0.3f}, 0.5f)};
       }},
      {"stack of three crates", 0,
       [this]() {
         std::vector<RigidBody*> v;
         // Each crate is 1.2 high and centres are 1.21 apart, so the stack starts with gaps of
         // 0.01 and no overlap. The x offsets 0, 0.05 and 0.1 make it lean slightly.
         for (int i = 0; i < 3; ++i)
           v.push_back(DynamicBox("Crate", {0.05f * i, 0.61f + 1.21f * i, 0}, {1.2f, 1.2f, 1.2f}, 60));
         return v;
       }},
      {"thin panel dropped tilted on the floor", 0,
       [this]() {
         return std::vector<RigidBody*>{Panel({0, 0.6f, 0}, Quat::Euler(25, 10, 15))};
       }},
      {"thin panel dropped tilted on terrain", 1,
       [this]() {
         return std::vector<RigidBody*>{Panel({0.3f, 0.6f, 0.2f}, Quat::Euler(25, 10, 15))};
       }},
      {"thin panel dropped flat across a grid point of terrain", 1,
       [this]() {
         return std::vector<RigidBody*>{Panel({0.1f, 0.3f, -0.1f}, Quat::Euler(0, 30, 0))};
       }},
      {"thin panel dropped tilted on rolling terrain", 2,
       [this]() {
         return std::vector<RigidBody*>{Panel({0.3f, 0.8f, 0.2f}, Quat::Euler(25, 10, 15))};
       }},
      {"crate dropped on rolling terrain", 2,
       [this]() {
         return std::vector<RigidBody*>{DynamicBox("Crate", {4.3f, 1.8f, 2.2f}, {1.2f, 1.2f, 1.2f}, 60)};
       }},
      {"crate on a 15 degree slope", 0,
       [this]() {
         const Quat slope = Quat::Euler(0, 0, 15);
         // The slab is 1 thick and its centre sits 0.5 below the origin along the tilted normal,
         // so its top passes through the origin line. The crate's centre at 0.61 along the same
         // normal leaves a 0.01 gap.
         StaticBox("Slope", slope * Vec3(0, -0.5f, 30), {20, 1, 20}, slope);
         return std::vector<RigidBody*>{
             DynamicBox("Crate", slope * Vec3(0, 0.61f, 30), {1.2f, 1.2f, 1.2f}, 60)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest runs SetUp and TearDown once per test, not per case, so the loop calls them itself to
    // keep one case's bodies out of the next.
    SetUp();
    if (c.ground == 1)
      FlatTerrain();
    else if (c.ground == 2)
      RollingTerrain(33);
    else
      Floor();
    std::vector<RigidBody*> bodies = c.make();
    const float slept = SecondsUntilAllSleep(bodies, 6.0f);
    // EXPECT rather than ASSERT: a failing case must still reach TearDown and let the remaining
    // cases run.
    EXPECT_GT(slept, 0.0f) << "still awake after 6 s";
    if (slept > 0) {
      for (RigidBody* b : bodies) EXPECT_EQ(b->Velocity(), Vec3::Zero());
      std::vector<Vec3> at;
      for (RigidBody* b : bodies) at.push_back(b->Position());
      // Another 2 s of simulation, to catch a body that wakes or creeps after it first fell
      // asleep.
      Steps(100);
      for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_TRUE(bodies[i]->IsSleeping());
        EXPECT_LT(Vec3::Distance(bodies[i]->Position(), at[i]), 1e-5f);
      }
    }
    TearDown();
  }
}

TEST_F(RestingTest, SleepingCrateIsKnockedOverByACar) {
  Floor();
  RigidBody* crate = DynamicBox("Crate", {0, 0.61f, 12}, {0.6f, 1.2f, 0.6f}, 30);
  Car car = MakeCar({0, 0.7f, 3});
  // The brake holds the car in place while the crate settles; it is released only once the crate
  // sleeps, so the hit lands on a sleeping body.
  car.SetBrake(3000);
  ASSERT_GT(SecondsUntilAllSleep({crate}, 4.0f), 0.0f);
  car.SetBrake(0);
  car.SetMotor(900);
  float maxTilt = 0;
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    // The largest tilt is kept because a tumbling crate may end up upright again. With a half
    // width of 0.3 and a half height of 0.6 it balances at about 27 degrees, so 45 is well past
    // tipping.
    maxTilt = std::fmax(maxTilt, Vec3::Angle(crate->transform().Up(), Vec3::Up()));
  }
  EXPECT_GT(crate->Position().z, 13.0f) << "the crate is pushed along";
  EXPECT_GT(maxTilt, 45.0f) << "a tall crate hit low tips over";
}

TEST_F(RestingTest, SleepingContactGoesQuietWithoutEndingAndSpeaksAgainOnWaking) {
  Floor();
  RigidBody* box = DynamicBox("Box", {0, 0.6f, 0}, {1, 1, 1}, 5);
  auto* rec = box->object().AddComponent<ReportRecorder>();
  ASSERT_GT(SecondsUntilAllSleep({box}, 4.0f), 0.0f);
  // The baseline count is taken one step after falling asleep, so a report arriving in that step
  // is not mistaken for one made during the quiet period.
  Steps(1);
  const size_t asleep = rec->stays.size();
  Steps(25);
  EXPECT_EQ(rec->stays.size(), asleep) << "nothing to report of a contact the world leaves as it was";
  box->WakeUp();
  Steps(2);
  EXPECT_GT(rec->stays.size(), asleep) << "woken, the box reports its contact again";
  box->Sleep();
  Steps(3);
  box->transform().SetPosition({0, 5, 0});  // moved by code: the box wakes up in the air
  Steps(2);
  // Stay appears once here although the stays count grew after waking. Had sleep ended the
  // contact, an extra exit and enter would show up; the only exit comes from lifting the box off
  // the floor.
  const std::vector<std::string> expected = {"enter:Floor", "stay:Floor", "exit:Floor"};
  EXPECT_EQ(rec->events, expected) << "one contact throughout: sleeping neither ends nor begins it";
}

}  // namespace
}  // namespace wf::test::physics
