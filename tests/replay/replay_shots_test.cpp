/*
 * Checks the replay's camera shots as plain arithmetic: a ShotInput goes into ShotFor, a pose
 * comes out, and no engine is started. One test turns the car through several headings and
 * measures each pose relative to it; the other pins which shot ScheduledShot picks at a given time
 * from the impact.
 */
#include "replay/replay_shots.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wf::test {
namespace {

// A unit vector, so its dot product with another unit direction is the cosine between them: above
// 0.95 means within about 18 degrees, above 0.99 within about 8.
Vec3 Ahead(const ShotPose& p) { return p.rotation * Vec3::Forward(); }

// Whatever way the car faces, each shot sits where its name says and looks the right way.
TEST(ReplayShotsTest, EachShotSitsWhereItsNameSaysForAnyHeading) {
  for (float heading : {0.0f, 90.0f, 200.0f, -45.0f}) {
    ShotInput in;
    in.carPosition = {10, 0.5f, -4};
    in.carRotation = Quat::Euler(0, heading, 0);
    in.impactPoint = {12, 0.5f, -3};
    in.impactDirection = in.carRotation * Vec3::Forward();
    const Vec3 fwd = in.carRotation * Vec3::Forward();

    const ShotPose chase = ShotFor(ReplayShot::Chase, in);
    EXPECT_LT(Vec3::Dot(chase.position - in.carPosition, fwd), -3.0f)
        << "chase behind the car, heading " << heading;
    EXPECT_GT(chase.position.y, in.carPosition.y + 1.0f);
    EXPECT_GT(Vec3::Dot(Ahead(chase), (in.carPosition - chase.position).Normalized()), 0.95f)
        << "looking at it";

    const ShotPose bumper = ShotFor(ReplayShot::Bumper, in);
    EXPECT_GT(Vec3::Dot(bumper.position - in.carPosition, fwd), in.carHalfLength) << "on the nose";
    EXPECT_GT(Vec3::Dot(Ahead(bumper), fwd), 0.99f) << "looking ahead";

    const ShotPose trackside = ShotFor(ReplayShot::Trackside, in);
    // Only the car's place and the time change, while the impact stays put. The exact comparison
    // below therefore fails if the trackside position depends on either.
    ShotInput later = in;
    later.carPosition += fwd * 8.0f;
    later.time = 3.0f;
    EXPECT_EQ(ShotFor(ReplayShot::Trackside, later).position, trackside.position) << "trackside stands still";
    const Vec3 toCar = (later.carPosition - trackside.position).Normalized();
    EXPECT_GT(Vec3::Dot(Ahead(ShotFor(ReplayShot::Trackside, later)), toCar), 0.95f) << "and turns to follow";

    for (float t : {0.0f, 1.0f, 5.0f}) {
      in.time = t;
      const ShotPose orbit = ShotFor(ReplayShot::Orbit, in);
      // Height is dropped, so the radius is measured level with the ground however high the camera
      // sits.
      const Vec3 flat{orbit.position.x - in.impactPoint.x, 0, orbit.position.z - in.impactPoint.z};
      EXPECT_NEAR(flat.Magnitude(), 7.5f, 1e-3f) << "orbit round the impact";
    }
    in.time = 0.0f;
    const Vec3 a = ShotFor(ReplayShot::Orbit, in).position;
    in.time = 2.0f;
    EXPECT_GT((ShotFor(ReplayShot::Orbit, in).position - a).Magnitude(), 1.0f) << "and it moves round";
  }
}

TEST(ReplayShotsTest, TheCutSequenceRunsChaseBumperTracksideOrbit) {
  struct Case {
    float sinceImpact;
    ReplayShot shot;
  };
  // Negative times lie before the impact. The trackside shot spans it, from -0.2 to 0.5 here, so
  // no cut hides the hit.
  for (const Case c :
       {Case{-4.0f, ReplayShot::Chase}, Case{-1.0f, ReplayShot::Bumper}, Case{-0.2f, ReplayShot::Trackside},
        Case{0.5f, ReplayShot::Trackside}, Case{1.5f, ReplayShot::Orbit}}) {
    EXPECT_EQ(ScheduledShot(c.sinceImpact), c.shot) << c.sinceImpact;
  }
}

}  // namespace
}  // namespace wf::test
