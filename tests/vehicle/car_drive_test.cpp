// How the sedan drives on the test level: acceleration, braking, cornering grip, a steady
// circle, parking on a slope, standing still, and grass against asphalt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/math/mathf.h"
#include "platform/physics/physics_wheel.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

// Drives one sedan per measurement through TrackTest's shared `control`: a test spawns the car,
// lets it settle, writes pedals and steering, then advances the world with Steps, Seconds or
// RunUntil and reads the car's motion back. Inputs stay in force until the test changes them. The
// measured figures are printed before the range checks, so they are there to read when a check
// fails.
class SedanDriveTest : public TrackTest {};

TEST_F(SedanDriveTest, AcceleratesFromZeroToHundredInSevenToFourteenSeconds) {
  CarController* car = SpawnSedan();
  ASSERT_NE(car, nullptr);
  Seconds(1.5f);  // settle on the springs
  control.accel = 1;
  // RunUntil gives -1 when the 20 s run out, so the lower bound below also catches a car that
  // never reaches 100 km/h.
  const float t = RunUntil([&] { return Kmh(*car) >= 100.0f; }, 20.0f);
  std::printf("0-100 km/h: %.2f s (gear %d, %.0f rpm)\n", t, car->CurrentGear(), car->EngineRPM());
  EXPECT_GE(t, 7.0f);
  EXPECT_LE(t, 14.0f);
}

TEST_F(SedanDriveTest, StopsFromHundredWithinThirtyTwoToFiftyMetres) {
  CarController* car = SpawnSedan({0, 0.1f, -185});
  ASSERT_NE(car, nullptr);
  Seconds(1.0f);
  control.accel = 1;
  // Stops the test if the run-up fails, since a braking distance from a lower speed would mean
  // nothing.
  ASSERT_GT(RunUntil([&] { return Kmh(*car) >= 100.0f; }, 20.0f), 0.0f);
  control.accel = 0;
  control.brake = 1;
  const Vec3 start = car->transform().Position();
  // The brake pedal also selects reverse once the car stands: stop measuring there.
  float minSpeed = 1e9f;
  Vec3 stopAt = start;
  // The predicate runs after each physics step, and the 10 s limit keeps a car that will not stop
  // from hanging the test.
  RunUntil(
      [&] {
        if (car->CurrentSpeed() < minSpeed) {
          minSpeed = car->CurrentSpeed();
          stopAt = car->transform().Position();
        }
        return car->CurrentSpeed() < 0.3f || car->CurrentGear() < 0;
      },
      10.0f);
  stopAt = car->transform().Position();
  const float distance = Vec3::Distance(start, stopAt);
  std::printf("100-0 km/h: %.1f m\n", distance);
  // 100 km/h is 27.8 m/s, so by v²/2d the two bounds stand for an average deceleration of about
  // 12.1 m/s² (32 m) down to 7.7 m/s² (50 m).
  EXPECT_GE(distance, 32.0f);
  EXPECT_LE(distance, 50.0f);
}

TEST_F(SedanDriveTest, HoldsASteadyFullLockCircleAtThirtyWithoutSpinning) {
  CarController* car = SpawnSedan({95, 0.1f, 0});
  ASSERT_NE(car, nullptr);
  Seconds(1.0f);
  control.accel = 1;
  ASSERT_GT(RunUntil([&] { return Kmh(*car) >= 30.0f; }, 10.0f), 0.0f);
  control.steer = 1;
  // Simple cruise control around 30 km/h.
  float maxDrift = 0, minYaw = 1e9f, maxYaw = -1e9f, minKmh = 1e9f, maxKmh = 0;
  for (int i = 0; i < 1000; ++i) {
    const float kmh = Kmh(*car);
    // The pedal is proportional to the missing speed: 25 km/h gives 0.5, anything below 23 km/h is
    // held at 0.7, and above 30 km/h the car only coasts, as the brake is not used.
    control.accel = mathf::Clamp((30.0f - kmh) * 0.1f, 0.0f, 0.7f);
    Steps(1);
    if (i > 500) {  // after 10 s: steady state
      maxDrift = std::fmax(maxDrift, std::fabs(car->VelocityAngle()));
      const float yaw = car->RB()->AngularVelocity().y;
      minYaw = std::fmin(minYaw, yaw);
      maxYaw = std::fmax(maxYaw, yaw);
      minKmh = std::fmin(minKmh, Kmh(*car));
      maxKmh = std::fmax(maxKmh, Kmh(*car));
    }
  }
  // Radius is speed over yaw rate, from the last step alone: 8 m/s at 1 rad/s is 8 m. It is
  // printed for information and not checked.
  const float radius = car->CurrentSpeed() / std::fabs(car->RB()->AngularVelocity().y);
  std::printf("circle: %.1f..%.1f km/h, radius %.1f m, yaw %.2f..%.2f rad/s, drift <= %.1f deg\n", minKmh,
              maxKmh, radius, minYaw, maxYaw, maxDrift);
  EXPECT_GT(minKmh, 24.0f);
  EXPECT_LT(maxDrift, 25.0f) << "the car spun out";
  // Taking the minimum over all samples means a single step with the yaw stopped or reversed fails
  // the test.
  EXPECT_GT(minYaw, 0.0f) << "turning right the whole time";
  EXPECT_LT(maxYaw - minYaw, 0.3f) << "a steady circle";
}

TEST_F(SedanDriveTest, LateralGripOnAsphaltIsPointSevenToOnePointOneG) {
  CarController* car = SpawnSedan({45, 0.1f, -10});
  ASSERT_NE(car, nullptr);
  Seconds(1.0f);
  // Ramp steer at about 50 km/h: the steering winds on slowly until the tyres give up; the
  // grip is the largest lateral acceleration (averaged over half a second) held on the way.
  control.accel = 1;
  ASSERT_GT(RunUntil([&] { return Kmh(*car) >= 50.0f; }, 15.0f), 0.0f);
  // 25 steps of 0.02 s make the half-second average.
  constexpr int kWindow = 25;
  float window[kWindow] = {};
  float best = 0, bestKmh = 0;
  Vec3 prevV = car->RB()->Velocity();
  for (int i = 0; i < 400; ++i) {
    // Full lock is reached at step 300, after 6 s, and held for the remaining 2 s.
    control.steer = std::fmin(1.0f, static_cast<float>(i) / 300.0f);
    control.accel = mathf::Clamp((50.0f - Kmh(*car)) * 0.1f, 0.0f, 0.5f);
    Steps(1);
    const Vec3 v = car->RB()->Velocity();
    const Vec3 a = (v - prevV) / kDt;
    prevV = v;
    const Vec3 dir = Vec3{v.x, 0, v.z}.Normalized();
    // The horizontal direction of travel turned by 90 degrees: moving along +z (0, 0, 1) gives (1,
    // 0, 0). Using the velocity rather than the nose keeps speeding up and slowing down out of the
    // lateral figure.
    const Vec3 side{dir.z, 0, -dir.x};
    // A ring buffer: each step overwrites the sample from 25 steps earlier. A sideways velocity
    // change of 0.16 m/s in one step is 8 m/s², or about 0.82 g.
    window[i % kWindow] = std::fabs(Vec3::Dot(a, side)) / 9.81f;
    float mean = 0;
    for (float x : window) mean += x / kWindow;
    // The mean counts only once all slots have been written, and only below 20 degrees of drift,
    // so that a car already sliding away does not set the record.
    if (i >= kWindow && std::fabs(car->VelocityAngle()) < 20.0f && mean > best) {
      best = mean;
      bestKmh = Kmh(*car);
    }
  }
  std::printf("lateral: %.2f g at %.0f km/h\n", best, bestKmh);
  EXPECT_GE(best, 0.7f);
  EXPECT_LE(best, 1.1f);
}

TEST_F(SedanDriveTest, HandBrakeHoldsOnAFifteenDegreeSlope) {
  // Facing uphill, halfway up the slope.
  const float up = 15.0f * kDeg2Rad;
  // 7.5 m along the incline from its foot at z = -80: about 1.94 m up and 7.24 m forward, plus
  // 0.15 m of clearance for the wheels.
  const Vec3 spot{-40, 7.5f * std::sin(up) + 0.15f, -80 + 7.5f * std::cos(up)};
  auto t = engine->Assets().Load<Template>("templates/vehicles/sedan.json");
  // SpawnCar can only turn a car about the up axis, so the pitched sedan is instantiated here and
  // given its control source by hand.
  Object* o = Instantiate(*t, spot, Quat::Euler(-15, 0, 0));
  CarController* car = o->GetComponent<CarController>();
  car->SetCarControl(&control);
  control.handBrake = true;
  Seconds(3.0f);
  // The reference is taken after 3 s, so settling on the springs does not count as creeping.
  const Vec3 parked = car->transform().Position();
  Seconds(30.0f);
  const float moved = Vec3::Distance(parked, car->transform().Position());
  std::printf("slope: moved %.3f m in 30 s\n", moved);
  EXPECT_LT(moved, 0.10f);
}

TEST_F(SedanDriveTest, StandingStillDoesNotJitter) {
  CarController* car = SpawnSedan();
  ASSERT_NE(car, nullptr);
  Seconds(3.0f);
  float worst = 0;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    // The full velocity counts, vertical part included, so bouncing on the springs fails the test
    // as well as creeping.
    worst = std::fmax(worst, car->RB()->Velocity().Magnitude());
  }
  std::printf("standing: worst speed %.4f m/s, gear %d, %.0f rpm\n", worst, car->CurrentGear(),
              car->EngineRPM());
  EXPECT_LT(worst, 0.02f);
  EXPECT_EQ(car->CurrentGear(), 0);
  EXPECT_NEAR(car->EngineRPM(), car->MinRPM(), 1.0f);
}

TEST_F(SedanDriveTest, GrassIsSlipperierThanAsphalt) {
  // The same launch on each surface: the car reaches a lower speed on grass in the same time.
  auto launch = [&](const Vec3& at) {
    CarController* car = SpawnSedan(at);
    Seconds(1.0f);
    control.accel = 1;
    Seconds(3.0f);
    // `control` is shared with the next launch, whose car must settle without throttle.
    control.accel = 0;
    const float kmh = Kmh(*car);
    const Wheel* rear = car->DriveWheels().front().Get();
    // Read while the car still exists and stands on the surface under test; the object is
    // destroyed next.
    const float stiffness = rear->PhysicsWheel()->forwardFriction.stiffness;
    Destroy(&car->object());
    Steps(1);
    return std::pair<float, float>{kmh, stiffness};
  };
  const auto asphalt = launch({0, 0.1f, -175});
  const auto grass = launch({-100, 0.1f, -100});
  std::printf("3 s launch: asphalt %.1f km/h (stiffness %.2f), grass %.1f km/h (stiffness %.2f)\n",
              asphalt.first, asphalt.second, grass.first, grass.second);
  EXPECT_LT(grass.second, asphalt.second);
  // Grass must cost at least a tenth of the speed: with 40 km/h on asphalt, it has to stay below
  // 36.
  EXPECT_LT(grass.first, asphalt.first * 0.9f);
}

}  // namespace
}  // namespace wf::test
