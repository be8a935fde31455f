// How the tracked bulldozer turns, from telemetry on the test level: at full lock it turns
// about its own middle from rest and in a circle not much wider than itself on the move,
// forwards and backwards, at a turn rate a tracked machine manages, without its tracks
// spinning up; and its tracks leave no tyre smoke and no skid marks while they slew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effects/vehicle_vfx.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

constexpr const char* kDozer = "templates/vehicles/bulldozer.json";

/// What a steady turn looks like, averaged over a window once it has settled.
struct TurnSample {
  float speed = 0;         ///< ground speed of the body, m/s
  float alongNose = 0;     ///< mean speed along the nose, m/s (negative backing)
  float yawRate = 0;       ///< mean yaw rate, rad/s (positive: nose to the right)
  float radius = 0;        ///< speed / yaw rate, metres
  float fastestTread = 0;  ///< fastest tread surface speed seen, m/s
  float leastUpright = 1;  ///< smallest up.y seen
};

class SkidTurnTest : public TrackTest {
 protected:
  /// Pedals held for `runUp` seconds, then the steering put over and held: the sample is
  /// taken over the last two of `hold` seconds.
  TurnSample Turn(CarController& car, float accel, float brake, float steer, float runUp, float hold) {
    Seconds(0.5f);
    control.accel = accel;
    control.brake = brake;
    Seconds(runUp);
    control.steer = steer;
    TurnSample s;
    // Treads are watched from the moment the steering goes over: a wheel breaking loose as
    // the turn starts counts as much as one in the settled turn.
    for (int i = 0; i < static_cast<int>((hold - 2.0f) / kDt); ++i) {
      Steps(1);
      for (const Ref<Wheel>& w : car.Wheels)
        s.fastestTread = std::fmax(s.fastestTread, std::fabs(w->RPM()) / 60.0f * 6.2831853f * w->Radius());
    }
    constexpr int kSteps = 100;
    for (int i = 0; i < kSteps; ++i) {
      Steps(1);
      const RigidBody* rb = car.RB();
      const Vec3 v = rb->Velocity();
      s.speed += Vec3{v.x, 0, v.z}.Magnitude() / kSteps;
      s.alongNose += Vec3::Dot(v, car.transform().Forward()) / kSteps;
      s.yawRate += rb->AngularVelocity().y / kSteps;
      for (const Ref<Wheel>& w : car.Wheels)
        s.fastestTread = std::fmax(s.fastestTread, std::fabs(w->RPM()) / 60.0f * 6.2831853f * w->Radius());
      s.leastUpright = std::fmin(s.leastUpright, car.transform().Up().y);
    }
    s.radius = std::fabs(s.yawRate) > 1e-3f ? s.speed / std::fabs(s.yawRate) : 1e9f;
    control = ScriptedControl{};
    return s;
  }
  void Drop(CarController* car) {
    Destroy(&car->object());
    Steps(1);
  }
};

struct TurnCase {
  const char* what;
  float accel, brake, steer, runUp;
  float maxRadius;           ///< widest circle allowed, metres
  float yawSign;             ///< which way the nose must swing (+1 right, -1 left)
  float minAlong, maxAlong;  ///< speed along the nose, m/s
};

// Full lock from rest, on the move and backing. The machine is 2.6 m wide over its tracks
// and 4.5 m long: on the move at full lock it circles within about its own length, turning
// no faster than a tracked machine's steering drive allows; backing, the steering acts the
// way one slowed track does, so the tail swings towards the steering (as a car's does).
TEST_F(SkidTurnTest, FullLockTurnsTightOnTheSpotOnTheMoveAndBacking) {
  const TurnCase cases[] = {
      {"on the spot, right", 0, 0, 1, 0.5f, 0.6f, 1, -0.3f, 0.3f},
      {"on the spot, left", 0, 0, -1, 0.5f, 0.6f, -1, -0.3f, 0.3f},
      {"on the move, right", 1, 0, 1, 3.0f, 2.5f, 1, 0.3f, 3.0f},
      {"on the move, left", 1, 0, -1, 3.0f, 2.5f, -1, 0.3f, 3.0f},
      {"backing, steering right", 0, 1, 1, 3.0f, 2.5f, -1, -3.0f, -0.3f},
      {"backing, steering left", 0, 1, -1, 3.0f, 2.5f, 1, -3.0f, -0.3f},
  };
  for (const TurnCase& c : cases) {
    CarController* car = SpawnCar(kDozer, {0, 0.1f, -175});
    ASSERT_NE(car, nullptr);
    const TurnSample s = Turn(*car, c.accel, c.brake, c.steer, c.runUp, 5.0f);
    std::printf(
        "bulldozer %s: %.2f m/s (%.2f along the nose), yaw %.2f rad/s, radius %.2f m, treads at %.1f m/s\n",
        c.what, s.speed, s.alongNose, s.yawRate, s.radius, s.fastestTread);
    EXPECT_LE(s.radius, c.maxRadius) << c.what;
    EXPECT_GT(s.yawRate * c.yawSign, 0.4f) << c.what << ": turns the wrong way or hardly at all";
    EXPECT_LT(std::fabs(s.yawRate), 1.0f) << c.what << ": faster than a tracked machine slews";
    EXPECT_GE(s.alongNose, c.minAlong) << c.what;
    EXPECT_LE(s.alongNose, c.maxAlong) << c.what;
    // The tracks turn the body rather than spin in place: no tread runs much faster than the
    // machine's top speed of about 3.5 m/s.
    EXPECT_LT(s.fastestTread, 4.5f) << c.what;
    EXPECT_GT(s.leastUpright, 0.95f) << c.what;
    Drop(car);
  }
}

// The steering is progressive: half lock on the move turns a wider circle than full lock,
// and with the steering let go the machine runs straight again at speed.
TEST_F(SkidTurnTest, HalfLockTurnsWiderAndCentredSteeringRunsStraight) {
  float radius[3] = {};
  const float steer[3] = {1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    CarController* car = SpawnCar(kDozer, {0, 0.1f, -175});
    ASSERT_NE(car, nullptr);
    const TurnSample s = Turn(*car, 1, 0, steer[i], 3.0f, 5.0f);
    std::printf("bulldozer steer %.1f on the move: %.2f m/s, yaw %.2f rad/s, radius %.1f m\n", steer[i],
                s.speed, s.yawRate, s.radius);
    radius[i] = s.radius;
    if (steer[i] == 0.0f) {
      EXPECT_GT(s.speed, 2.5f) << "full speed straight on";
    }
    Drop(car);
  }
  EXPECT_GT(radius[1], radius[0] * 1.5f) << "half lock turns wider than full lock";
  EXPECT_GT(radius[2], 100.0f) << "straight on with the steering centred";
}

// Slewing tracks scrub the ground, but they are not tyres: on the test level's asphalt a
// full-lock pivot and a full-lock turn on the move draw no skid trail and throw none of the
// surface's tyre smoke.
TEST_F(SkidTurnTest, TracksLeaveNoSkidMarksAndNoTyreSmoke) {
  for (const float accel : {0.0f, 1.0f}) {
    CarController* car = SpawnCar(kDozer, {0, 0.1f, -175});
    ASSERT_NE(car, nullptr);
    VehicleVFX* vfx = car->object().GetComponentInChildren<VehicleVFX>();
    ASSERT_NE(vfx, nullptr);
    // Surface particles are only thrown where the vehicle can be seen: a camera behind it.
    Object* eye = CreateObject("Camera");
    eye->transform().SetPosition({0, 4, -190});
    eye->AddComponent<Camera>();
    Seconds(1.0f);  // the vehicle looks again for who sees it every half second
    ASSERT_TRUE(car->VehicleIsVisible());
    control.accel = accel;
    control.steer = 1;
    int trailSteps = 0, slippingSteps = 0, smoke = 0;
    for (int i = 0; i < 200; ++i) {
      Steps(1);
      for (const Ref<Wheel>& w : car->Wheels) {
        if (vfx->ActiveTrail(*w)) ++trailSteps;
        if (w->HasForwardSlip() || w->HasSideSlip()) ++slippingSteps;
        const GroundConfig* ground = w->CurrentGroundConfig();
        if (ground && ground->SlipParticles) smoke = std::max(smoke, ground->SlipParticles->ParticleCount());
      }
    }
    std::printf("accel %.0f: %d wheel-steps slipping, %d with a trail, %d smoke particles\n", accel,
                slippingSteps, trailSteps, smoke);
    EXPECT_GT(slippingSteps, 0) << "the tracks slew (else this shows nothing)";
    EXPECT_EQ(trailSteps, 0) << "accel " << accel << ": the tracks draw skid marks";
    EXPECT_EQ(smoke, 0) << "accel " << accel << ": tyre smoke from the tracks";
    control = ScriptedControl{};
    Drop(car);
    Destroy(eye);
    Steps(1);
  }
}

}  // namespace
}  // namespace wf::test
