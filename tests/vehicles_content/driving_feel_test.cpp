// What a driver feels of each vehicle on the test level: how short a full stop from 100 km/h
// is and whether the wheels keep turning through it, how much cornering grip each class has on
// asphalt and grass, and how fast a car slows when the throttle is let go.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/math/mathf.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

constexpr float kG = 9.81f;

class DrivingFeelTest : public TrackTest {
 protected:
  void Drop(CarController* car) {
    control = ScriptedControl{};
    Destroy(&car->object());
    Steps(1);
  }
  /// Cornering grip, g: a ramp steer at a steady speed, the steering winding on slowly until
  /// the tyres give up; the largest lateral acceleration (averaged over half a second) held
  /// on the way with the body not yet sliding (signed, so a wobble does not add up as grip).
  float PeakLateralG(CarController& car, float kmh) {
    control.accel = 1;
    RunUntil([&] { return Kmh(car) >= kmh; }, 15.0f);
    constexpr int kWindow = 25;
    float window[kWindow] = {};
    float best = 0;
    Vec3 prevV = car.RB()->Velocity();
    for (int i = 0; i < 400; ++i) {
      control.steer = std::fmin(1.0f, static_cast<float>(i) / 300.0f);
      control.accel = mathf::Clamp((kmh - Kmh(car)) * 0.1f, 0.0f, 0.6f);
      Steps(1);
      const Vec3 v = car.RB()->Velocity();
      const Vec3 a = (v - prevV) / kDt;
      prevV = v;
      const Vec3 dir = Vec3{v.x, 0, v.z}.Normalized();
      const Vec3 side{dir.z, 0, -dir.x};
      window[i % kWindow] = Vec3::Dot(a, side) / kG;
      float mean = 0;
      for (float x : window) mean += x / kWindow;
      if (i >= kWindow && std::fabs(car.VelocityAngle()) < 20.0f) best = std::fmax(best, std::fabs(mean));
    }
    control = ScriptedControl{};
    return best;
  }
  /// Road speed at which the top gear turns the engine at its cut-off, km/h.
  static float LimiterKmh(const CarController& car) {
    float radius = 0;
    for (const Ref<Wheel>& w : car.DriveWheels())
      radius += w->Radius() / static_cast<float>(car.DriveWheels().size());
    const float ratio = std::fabs(car.AllGearsRatio().back());
    return car.Engine.CutOffRPM / ratio / 60.0f * 6.2831853f * radius * 3.6f;
  }
  /// Surface speed of a wheel's tread, m/s (positive rolling forwards).
  static float TreadSpeed(const Wheel& w) { return w.RPM() / 60.0f * 6.2831853f * w.Radius(); }
};

struct StopCase {
  const char* path;
  float minMetres, maxMetres;
};

// Full brake from 100 km/h on the straight: the distance of the stop, and every wheel keeps
// turning (the anti-lock brakes and the brake balance): a wheel counts as locked in a step
// when its tread turns at less than a fifth of the road speed.
TEST_F(DrivingFeelTest, FullStopFromHundredIsShortAndNoWheelLocks) {
  const StopCase cases[] = {
      {"templates/vehicles/sedan.json", 34, 42}, {"templates/vehicles/sport.json", 31, 38},
      {"templates/vehicles/truck.json", 36, 48}, {"templates/vehicles/drift_coupe.json", 32, 42},
      {"templates/vehicles/bike.json", 34, 50},
  };
  for (const StopCase& c : cases) {
    CarController* car = SpawnCar(c.path, {0, 0.1f, -190});
    ASSERT_NE(car, nullptr) << c.path;
    Seconds(0.5f);
    control.accel = 1;
    ASSERT_GT(RunUntil([&] { return Kmh(*car) >= 100.0f; }, 20.0f), 0.0f) << c.path;
    control.accel = 0;
    control.brake = 1;
    const float z0 = car->transform().Position().z;
    std::vector<int> locked(car->Wheels.size(), 0);
    int steps = 0;
    RunUntil(
        [&] {
          const float speed = car->CurrentSpeed();
          if (speed > 3.0f) {
            ++steps;
            for (size_t i = 0; i < car->Wheels.size(); ++i) {
              const Wheel& w = *car->Wheels[i];
              if (w.IsGrounded() && std::fabs(TreadSpeed(w)) < 0.2f * speed) ++locked[i];
            }
          }
          return Kmh(*car) < 1.0f || car->CurrentGear() < 0;
        },
        15.0f);
    const float distance = car->transform().Position().z - z0;
    int worst = 0;
    for (int l : locked) worst = std::max(worst, l);
    std::printf("%s: 100-0 km/h in %.1f m; most locked wheel %d of %d steps\n", c.path, distance, worst,
                steps);
    EXPECT_GE(distance, c.minMetres) << c.path;
    EXPECT_LE(distance, c.maxMetres) << c.path;
    for (size_t i = 0; i < locked.size(); ++i)
      EXPECT_LT(locked[i], steps / 10) << c.path << " wheel " << car->Wheels[i]->object().Name() << " locks";
    EXPECT_LT(std::fabs(car->transform().Position().x), 1.5f) << c.path << " stops in a straight line";
    Drop(car);
  }
}

struct GripCase {
  const char* path;
  float minG, maxG;
};

// Asphalt sets each class apart (the pickup well below the cars); on grass every vehicle is
// held to the little grip the grass gives, the bike too.
TEST_F(DrivingFeelTest, CorneringGripSuitsEachClassAndSurface) {
  const Vec3 skidPad{95, 0.1f, -10};
  // Open grass south-west of the road (the dirt lies further north).
  const Vec3 grass{-120, 0.1f, -190};
  auto measure = [&](const char* path, const Vec3& at) {
    CarController* car = SpawnCar(path, at);
    EXPECT_NE(car, nullptr) << path;
    if (!car) return 0.0f;
    Seconds(1.0f);
    const float g = PeakLateralG(*car, 45.0f);
    const GroundConfig* ground = car->Wheels.front()->CurrentGroundConfig();
    std::printf("%s on %s: %.2f g\n", path, ground ? ground->Caption.c_str() : "?", g);
    Drop(car);
    return g;
  };
  const GripCase asphalt[] = {
      {"templates/vehicles/sedan.json", 0.80f, 1.05f},
      {"templates/vehicles/sport.json", 0.85f, 1.15f},
      {"templates/vehicles/truck.json", 0.70f, 0.82f},
      {"templates/vehicles/bike.json", 0.70f, 1.05f},
  };
  for (const GripCase& c : asphalt) {
    const float g = measure(c.path, skidPad);
    EXPECT_GE(g, c.minG) << c.path << " on asphalt";
    EXPECT_LE(g, c.maxG) << c.path << " on asphalt";
  }
  float least = 1e9f, most = 0;
  for (const char* car :
       {"templates/vehicles/sedan.json", "templates/vehicles/sport.json", "templates/vehicles/truck.json"}) {
    const float g = measure(car, grass);
    EXPECT_LT(g, 0.65f) << car << " on grass";
    least = std::fmin(least, g);
    most = std::fmax(most, g);
  }
  const float bike = measure("templates/vehicles/bike.json", grass);
  EXPECT_GE(bike, least * 0.9f) << "the bike on grass against the cars' " << least << ".." << most << " g";
  EXPECT_LE(bike, most * 1.05f) << "the bike on grass against the cars' " << least << ".." << most << " g";
}

// Letting go of the throttle at 50 km/h on the flat: rolling resistance, the engine held
// against the wheels and the air slow every vehicle at a tenth of a g or so, and a vehicle
// rolling slowly in neutral comes to rest instead of creeping on for ever.
TEST_F(DrivingFeelTest, CoastingSlowsTheVehicleAndItComesToRest) {
  for (const char* path : {"templates/vehicles/sedan.json", "templates/vehicles/sport.json",
                           "templates/vehicles/truck.json", "templates/vehicles/drift_coupe.json",
                           "templates/vehicles/bike.json", "templates/vehicles/tractor.json"}) {
    CarController* car = SpawnCar(path, {0, 0.1f, -190});
    ASSERT_NE(car, nullptr) << path;
    Seconds(0.5f);
    control.accel = 1;
    const float target = std::fmin(50.0f, 0.9f * LimiterKmh(*car));
    ASSERT_GT(RunUntil([&] { return Kmh(*car) >= target; }, 30.0f), 0.0f) << path;
    control.accel = 0;
    Seconds(0.5f);  // the gearbox settles after the pedal is let go
    const float v0 = car->CurrentSpeed();
    Seconds(2.0f);
    const float decel = (v0 - car->CurrentSpeed()) / 2.0f / kG;
    std::printf("%s: coasting from %.0f km/h slows at %.3f g\n", path, v0 * 3.6f, decel);
    EXPECT_GE(decel, 0.05f) << path;
    EXPECT_LE(decel, 0.15f) << path;
    // Left in neutral rolling backwards at walking pace (as after bouncing off a wall).
    car->Gearbox.AutomaticGearBox = false;
    car->SetCurrentGear(0);
    Seconds(6.0f);
    RigidBody* rb = car->RB();
    rb->SetVelocity(car->transform().Forward() * -0.5f);
    Seconds(6.0f);
    std::printf("%s: rolling back in neutral, %.3f km/h after 6 s\n", path, Kmh(*car));
    EXPECT_LT(car->CurrentSpeed(), 0.03f) << path << " creeps on in neutral";
    Drop(car);
  }
}

}  // namespace

}  // namespace wf::test
