// Bodies that leave the level are taken out of the simulation, and thin fast parts do not pass
// through the ground.
#include <cmath>
#include <vector>

#include "physics_fixture.h"

namespace wf::test::physics {
namespace {

class LevelBoundsTest : public PhysicsTest {
 protected:
  /// A 20 m square platform whose top is at y = 0 (its bottom, the level's lowest ground, at -1).
  void Platform() { StaticBox("Platform", {0, -0.5f, 0}, {20, 1, 20}); }
  int Track() {
    return physics->AddLeftLevelHandler([this](RigidBody& b) { left.push_back(&b); });
  }
  std::vector<RigidBody*> left;
};

TEST_F(LevelBoundsTest, BodyFallingOffTheLevelStopsAndIsReportedOnce) {
  Platform();
  Track();
  EXPECT_NEAR(physics->KillHeight(), -1.0f - 50.0f, 0.1f);
  RigidBody* resting = DynamicBox("Crate", {0, 0.6f, 0}, {1.2f, 1.2f, 1.2f}, 60);
  RigidBody* wheel = DynamicSphere("Wheel", {8, 1, 0}, 0.35f, 20);
  Steps(1);
  wheel->SetVelocity({12, 4, 0});  // flung over the edge
  for (int i = 0; i < 250 && !wheel->IsOutOfLevel(); ++i) Steps(1);
  ASSERT_TRUE(wheel->IsOutOfLevel());
  EXPECT_LT(wheel->WorldCenterOfMass().y, physics->KillHeight());
  EXPECT_GT(wheel->WorldCenterOfMass().y, physics->KillHeight() - 2.0f) << "taken out on the step it passed";
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], wheel);
  const Vec3 at = wheel->Position();
  Steps(50);
  EXPECT_EQ(wheel->Position(), at) << "no longer falls";
  EXPECT_EQ(wheel->Velocity(), Vec3::Zero());
  EXPECT_TRUE(wheel->IsSleeping());
  wheel->WakeUp();
  Steps(5);
  EXPECT_EQ(wheel->Position(), at) << "waking does not bring it back";
  EXPECT_EQ(left.size(), 1u) << "reported once";
  EXPECT_FALSE(resting->IsOutOfLevel());
  EXPECT_NEAR(resting->Position().y, 0.6f, 0.05f);
}

TEST_F(LevelBoundsTest, BodyPutBackByCodeIsSimulatedAgain) {
  Platform();
  Track();
  RigidBody* box = DynamicBox("Part", {30, 0, 0}, {0.5f, 0.5f, 0.5f}, 5);
  for (int i = 0; i < 250 && !box->IsOutOfLevel(); ++i) Steps(1);
  ASSERT_TRUE(box->IsOutOfLevel());
  box->transform().SetPosition({0, 3, 0});  // a respawn
  Steps(1);
  EXPECT_FALSE(box->IsOutOfLevel());
  Steps(100);
  EXPECT_NEAR(box->Position().y, 0.25f, 0.05f) << "fell and landed on the platform";
  EXPECT_EQ(left.size(), 1u);
}

TEST_F(LevelBoundsTest, KillHeightFollowsTheLowestGroundAndNeedsOne) {
  Track();
  EXPECT_EQ(physics->KillHeight(), -INFINITY);
  RigidBody* ball = DynamicSphere("Ball", {0, 0, 0}, 0.5f, 1);
  Steps(250);  // 5 s of free fall: about 120 m
  EXPECT_FALSE(ball->IsOutOfLevel()) << "no ground, no bound";
  EXPECT_LT(ball->Position().y, -100.0f);
  Object* pit = StaticBox("Pit floor", {0, -300.5f, 0}, {10, 1, 10});
  Platform();
  Steps(1);
  EXPECT_NEAR(physics->KillHeight(), -301.0f - 50.0f, 0.1f);
  pit->transform().SetPosition({0, -10.5f, 0});
  Steps(1);
  EXPECT_NEAR(physics->KillHeight(), -11.0f - 50.0f, 0.1f) << "moved ground";
  EXPECT_TRUE(ball->IsOutOfLevel()) << "already below the new bound";
  EXPECT_EQ(left.size(), 1u);
}

TEST_F(LevelBoundsTest, ThinPanelThrownAtTheGroundAtCrashSpeedStaysAboveIt) {
  struct Case {
    const char* name;
    bool terrain;
    Vec3 euler;
    Vec3 velocity;
  };
  const Case cases[] = {
      {"flat onto terrain", true, {0, 20, 0}, {3, -40, 2}},
      {"edge first onto terrain", true, {90, 0, 0}, {0, -45, 5}},
      {"tilted, skimming terrain", true, {20, 35, 10}, {30, -25, 0}},
      {"flat onto a floor", false, {0, 0, 0}, {0, -45, 0}},
      {"edge first onto a floor", false, {0, 0, 90}, {5, -40, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.terrain) {
      RollingTerrain(65);
    } else {
      Floor();
    }
    Object* o = CreateObject("Panel");
    o->transform().SetPositionAndRotation({0, 3, 0}, Quat::Euler(c.euler.x, c.euler.y, c.euler.z));
    o->AddComponent<MeshCollider>()->SetMesh(PanelMesh({0.6f, 0.01f, 0.4f}));
    RigidBody* rb = o->AddComponent<RigidBody>();
    rb->SetMass(8);
    Steps(1);
    rb->SetVelocity(c.velocity);
    float lowest = 1e9f;
    for (int i = 0; i < 100; ++i) {
      Steps(1);
      lowest = std::fmin(lowest, rb->WorldCenterOfMass().y);
    }
    // A hard landing may sink it in for a step (less than a step's travel); it must not pass
    // through, and ends on the ground (lying or sliding).
    EXPECT_GT(lowest, -0.2f) << "went through the ground";
    EXPECT_GT(rb->WorldCenterOfMass().y, -0.03f);
    EXPECT_LT(rb->WorldCenterOfMass().y, 0.7f);
    TearDown();
  }
}

}  // namespace
}  // namespace wf::test::physics
