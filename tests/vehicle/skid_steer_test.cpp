// The skid-steering rules: the turn the steering asks for at a speed (its yaw rate and how fast
// the machine may travel in it), and the steering torque that gets the sides there.
#include "vehicle/skid_steer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wf {
namespace {

TEST(SkidSteerTest, TurnTightensWithTheSteeringAndIsCappedByTheSlewRate) {
  struct Case {
    float steer, along;
    bool backing;
    float yawRate, maxSpeed;
  };
  // Turn rate 0.8 rad/s, tightest turn on the move 1 m.
  const Case cases[] = {
      {1, 0, false, 0.8f, 0.8f},      // from rest: full rate, on the spot
      {1, 3, false, 0.8f, 0.8f},      // at speed: full rate, and the machine must slow to 0.8 m/s
      {-1, 3, false, -0.8f, 0.8f},    // to the left
      {0.5f, 1, false, 0.5f, 1.6f},   // half lock at 1 m/s: a 2 m circle
      {0.1f, 3, false, 0.3f, 8.0f},   // a touch of steering at speed: a 10 m circle
      {0.1f, 0, false, 0.08f, 8.0f},  // the same from rest turns slowly
      {1, -1, true, -0.8f, 0.8f},     // backing: steering right swings the nose left
      {-0.5f, -1, true, 0.5f, 1.6f}, {2, 0, false, 0.8f, 0.8f},  // steering beyond full lock
  };
  for (const Case& c : cases) {
    const SkidTurn t = SkidTurnFor(c.steer, c.along, 0.8f, 1.0f, c.backing);
    EXPECT_NEAR(t.yawRate, c.yawRate, 1e-5f) << c.steer << " at " << c.along;
    EXPECT_NEAR(t.maxSpeed, c.maxSpeed, 1e-4f) << c.steer << " at " << c.along;
  }
  const SkidTurn straight = SkidTurnFor(0, 3, 0.8f, 1.0f, false);
  EXPECT_EQ(straight.yawRate, 0.0f);
  EXPECT_GT(straight.maxSpeed, 1e6f) << "no speed limit going straight";
  EXPECT_EQ(SkidTurnFor(NAN, 3, 0.8f, 1.0f, false).yawRate, 0.0f);
  EXPECT_EQ(SkidTurnFor(1, NAN, 0.8f, 1.0f, false).yawRate, 0.8f) << "an unknown speed turns as from rest";
}

TEST(SkidSteerTest, SidesAreDrivenTowardsTheTurnButNeverPastTheirCapOrAgainstIt) {
  const SkidTurn right{0.8f, 0.8f};
  const float gauge = 2.0f, rate = 0.8f;
  // At rest, a turn to the right drives the left side forwards with full torque.
  EXPECT_EQ(SkidDifferenceShare(right, 0, 0, gauge, rate), 1.0f);
  // The body turning as wanted with the sides 1.6 m/s apart: nothing more.
  EXPECT_NEAR(SkidDifferenceShare(right, 0.8f, 1.6f, gauge, rate), 0.0f, 1e-5f);
  // Slipping tracks: the body lags, so the sides are asked for more, up to their cap of
  // 1.6 × 0.8 × 2 = 2.56 m/s and no further even when the body hardly turns.
  EXPECT_GT(SkidDifferenceShare(right, 0.5f, 1.6f, gauge, rate), 0.9f);
  EXPECT_LT(SkidDifferenceShare(right, 0.0f, 2.56f, gauge, rate), 1e-5f);
  EXPECT_EQ(SkidDifferenceShare(right, 0.0f, 4.0f, gauge, rate), -1.0f) << "a side broken loose is reined in";
  // Turning faster than asked lowers the difference to none, never to the other way.
  EXPECT_NEAR(SkidDifferenceShare(right, 2.0f, 0.0f, gauge, rate), 0.0f, 1e-5f);
  // Going straight, a yaw the ground put in is steadied.
  EXPECT_LT(SkidDifferenceShare(SkidTurn{0, 1e9f}, 0.2f, 0.0f, gauge, rate), 0.0f);
  EXPECT_EQ(SkidDifferenceShare(right, NAN, 0, gauge, rate), 0.0f);
}

TEST(SkidSteerTest, TooFastForTheTurnFadesTheDriveThenHoldsBack) {
  EXPECT_EQ(SkidDriveShare(0.0f, 0.8f), 1.0f);
  EXPECT_NEAR(SkidDriveShare(0.65f, 0.8f), 0.5f, 1e-5f);
  EXPECT_EQ(SkidDriveShare(-0.9f, 0.8f), 0.0f) << "backing as forwards";
  EXPECT_EQ(SkidSlowingShare(0.8f, 0.8f), 0.0f);
  EXPECT_NEAR(SkidSlowingShare(1.05f, 0.8f), 0.5f, 1e-5f);
  EXPECT_EQ(SkidSlowingShare(-3.0f, 0.8f), 1.0f);
  EXPECT_EQ(SkidHoldShare(0.0f), 0.0f);
  EXPECT_NEAR(SkidHoldShare(-0.25f), 0.5f, 1e-5f) << "wandering backwards is pushed forwards";
  EXPECT_EQ(SkidHoldShare(2.0f), -1.0f);
}

}  // namespace
}  // namespace wf
