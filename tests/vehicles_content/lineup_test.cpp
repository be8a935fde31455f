// The vehicles of the line-up as a player meets them on the test level: each one settles on
// its wheels and stays put, pulls away, keeps its wheels down at full lock, reaches the speeds
// of its kind and no gear takes it past its limiter, and stops from 100 km/h with its steered
// wheels rolling; the drift car's hand brake swings the tail out, the tractor tows the trailer,
// the bulldozer skid-steers and its blade pushes a crate; and the paintable ones use exactly
// the shared paints the showroom colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/trailer_controller.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

struct VehicleCase {
  const char* path;
  /// Speed it must at least reach after four seconds at full throttle, km/h.
  float kmhAfterFourSeconds;
  /// Cruise speed for the full-lock circle, km/h, and the largest radius allowed there, m.
  float circleKmh;
  float maxCircleRadius;
  /// Least crush of the body (largest vertex move, m) a 64 km/h hit on the wall must leave.
  float minWallDent;
};

const VehicleCase kVehicles[] = {
    {"templates/vehicles/sport.json", 65, 30, 14, 0.2f},
    {"templates/vehicles/drift_coupe.json", 50, 30, 12, 0.2f},
    {"templates/vehicles/tractor.json", 25, 20, 9, 0.2f},
    // Full lock slows a tracked machine to a crawl as it pivots about its inner track. The
    // steel blade takes the hit and is not dented; the body behind it barely moves.
    {"templates/vehicles/bulldozer.json", 9, 2.5f, 2, 0.0f},
};

class VehicleLineupTest : public TrackTest {
 protected:
  static bool AllGrounded(const CarController& car) {
    for (const Ref<Wheel>& w : car.Wheels)
      if (!w || !w->IsGrounded()) return false;
    return !car.Wheels.empty();
  }
  static float Uprightness(const CarController& car) { return car.transform().Up().y; }
  /// Holds the speed near `kmh` with the throttle for `steps` steps, calling `each` after every one.
  template <class F>
  void Cruise(CarController& car, float kmh, int steps, F each) {
    for (int i = 0; i < steps; ++i) {
      control.accel = mathf::Clamp((kmh - Kmh(car)) * 0.15f, 0.0f, 1.0f);
      Steps(1);
      each(i);
    }
  }
  void Cruise(CarController& car, float kmh, int steps) {
    Cruise(car, kmh, steps, [](int) {});
  }
};

class LineupTest : public VehicleLineupTest, public ::testing::WithParamInterface<VehicleCase> {};

TEST_P(LineupTest, SettlesOnItsWheelsStaysPutAndPullsAway) {
  const VehicleCase& c = GetParam();
  CarController* car = SpawnCar(c.path, {0, 0.1f, -175});
  ASSERT_NE(car, nullptr) << c.path;
  Seconds(2.0f);
  EXPECT_TRUE(AllGrounded(*car)) << c.path;
  EXPECT_GT(Uprightness(*car), 0.995f) << c.path;
  // At rest with no pedals it does not creep or rock.
  const Vec3 rest = car->transform().Position();
  Seconds(2.0f);
  const Vec3 later = car->transform().Position();
  EXPECT_LT(Vec3::Distance(rest, later), 0.03f) << c.path;
  EXPECT_LT(car->CurrentSpeed(), 0.05f) << c.path;

  control.accel = 1;
  Seconds(4.0f);
  std::printf("%s: %.1f km/h after 4 s, gear %d, %.0f rpm\n", c.path, Kmh(*car), car->CurrentGear(),
              car->EngineRPM());
  EXPECT_GE(Kmh(*car), c.kmhAfterFourSeconds) << c.path;
  EXPECT_TRUE(AllGrounded(*car)) << c.path;
  EXPECT_GT(Uprightness(*car), 0.98f) << c.path;
  const float sideways = std::fabs(car->transform().Position().x - rest.x);
  EXPECT_LT(sideways, 1.0f) << c.path << " runs straight with the wheel straight";
}

TEST_P(LineupTest, FullLockCircleKeepsItsWheelsDown) {
  const VehicleCase& c = GetParam();
  CarController* car = SpawnCar(c.path, {95, 0.1f, 0});
  ASSERT_NE(car, nullptr) << c.path;
  Seconds(1.0f);
  Cruise(*car, c.circleKmh, 300);
  control.steer = 1;
  float minUp = 1, yawSum = 0, speedSum = 0;
  int grounded = 0, samples = 0;
  Cruise(*car, c.circleKmh, 500, [&](int i) {
    minUp = std::fmin(minUp, Uprightness(*car));
    if (i < 200) return;  // steady state after 4 s
    yawSum += std::fabs(car->RB()->AngularVelocity().y);
    speedSum += car->CurrentSpeed();
    grounded += AllGrounded(*car) ? 1 : 0;
    ++samples;
  });
  const float radius = speedSum / std::fmax(yawSum, 1e-6f);
  std::printf("%s: full lock at %.0f km/h: radius %.1f m, lowest up %.3f, grounded %d/%d\n", c.path,
              speedSum / samples * 3.6f, radius, minUp, grounded, samples);
  EXPECT_GT(minUp, 0.9f) << c.path << " tips over";
  EXPECT_GT(grounded, samples * 9 / 10) << c.path << " lifts wheels";
  EXPECT_LT(radius, c.maxCircleRadius) << c.path;
  EXPECT_GT(speedSum / samples * 3.6f, c.circleKmh * 0.6f) << c.path << " keeps moving round the circle";
}

// Square into the level's crash wall at 64 km/h (held to that speed until it touches, as the
// crash runs do): the body dents, nothing is flung off faster than the car came in, no part
// spins wildly, and the vehicle ends up in front of the wall and on its wheels.
TEST_P(LineupTest, WallAtSixtyFourDentsWithoutExplodingParts) {
  const VehicleCase& c = GetParam();
  CarController* car = SpawnCar(c.path, {0, 0.1f, 165});
  ASSERT_NE(car, nullptr) << c.path;
  Seconds(1.0f);
  MeshFilter* body = nullptr;
  for (MeshFilter* m : car->object().GetComponentsInChildren<MeshFilter>())
    if (m->object().Name() == "Body") body = m;
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->SharedMesh());
  const std::vector<Vec3> before = body->SharedMesh()->Vertices();

  const float speed = 64.0f / 3.6f;
  RigidBody* rb = car->RB();
  bool hit = false;
  for (int i = 0; i < 250 && !hit; ++i) {
    const float along = rb->Velocity().z;
    hit = i > 5 && along < speed * 0.9f;
    if (!hit) {
      rb->SetVelocity({0, rb->Velocity().y, speed});
      rb->SetAngularVelocity({0, 0, 0});
    }
    Steps(1);
  }
  ASSERT_TRUE(hit) << c.path << " reached the wall";
  float fastest = 0, fastestSpin = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    for (RigidBody* b : FindObjectsOfType<RigidBody>()) {
      fastest = std::fmax(fastest, b->Velocity().Magnitude());
      fastestSpin = std::fmax(fastestSpin, b->AngularVelocity().Magnitude());
    }
  }
  float dent = 0;
  const std::vector<Vec3>& after = body->SharedMesh()->Vertices();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) dent = std::fmax(dent, Vec3::Distance(after[i], before[i]));
  std::printf(
      "%s: wall at 64 km/h: body dent %.2f m, fastest body afterwards %.1f m/s, fastest spin %.1f rad/s\n",
      c.path, dent, fastest, fastestSpin);
  EXPECT_GE(dent, c.minWallDent) << c.path;
  EXPECT_LT(dent, 1.5f) << c.path;
  EXPECT_LT(fastest, speed) << c.path << ": a part was flung off";
  EXPECT_LT(fastestSpin, 30.0f) << c.path;
  EXPECT_LT(car->transform().Position().z, 194.5f) << c.path << " stays in front of the wall";
  EXPECT_GT(car->transform().Up().y, 0.8f) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Vehicles, LineupTest, ::testing::ValuesIn(kVehicles), [](const auto& info) {
  std::string name = info.param.path;
  name = name.substr(name.rfind('/') + 1);
  name = name.substr(0, name.find('.'));
  name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
  return name;
});

// Road speed (m/s) at which a gear turns the engine at its cut-off.
float LimiterSpeed(const CarController& car, int gear) {
  float radius = 0;
  for (const Ref<Wheel>& w : car.DriveWheels())
    radius += w->Radius() / static_cast<float>(car.DriveWheels().size());
  const float ratio = std::fabs(car.AllGearsRatio()[static_cast<size_t>(gear + 1)]);
  return car.Engine.CutOffRPM / ratio / 60.0f * 6.2831853f * radius;
}

// First gear held with the manual box at full throttle on the flat: the limiter, not the
// tyres' grip or the air, sets how fast each vehicle goes, and no wheel is driven past it.
TEST_F(VehicleLineupTest, NoGearDrivesPastItsLimiterSpeedOnTheFlat) {
  for (const char* path :
       {"templates/vehicles/sedan.json", "templates/vehicles/truck.json", "templates/vehicles/sport.json",
        "templates/vehicles/drift_coupe.json", "templates/vehicles/tractor.json",
        "templates/vehicles/bulldozer.json", "templates/vehicles/bike.json"}) {
    CarController* car = SpawnCar(path, {0, 0.1f, -175});
    ASSERT_NE(car, nullptr) << path;
    Seconds(0.5f);
    car->Gearbox.AutomaticGearBox = false;
    car->NextGear();
    ASSERT_EQ(car->CurrentGear(), 1) << path;
    const float limit = LimiterSpeed(*car, 1);
    control.accel = 1;
    // The heavy machines surge a little past it as they snatch up to speed; then they hold.
    float top = 0, settledTop = 0;
    for (int i = 0; i < 300; ++i) {
      Steps(1);
      top = std::fmax(top, car->CurrentSpeed());
      if (i >= 200) settledTop = std::fmax(settledTop, car->CurrentSpeed());
    }
    control.accel = 0;
    std::printf("%s: first gear %.1f km/h (settled %.1f), its limiter speed %.1f km/h\n", path, top * 3.6f,
                settledTop * 3.6f, limit * 3.6f);
    EXPECT_LE(top, limit * 1.06f) << path;
    EXPECT_LE(settledTop, limit * 1.01f) << path;
    EXPECT_GE(top, limit * 0.85f) << path << " reaches the limiter in first gear";
    Destroy(&car->object());
    Steps(1);
  }
}

// Full brake from 100 km/h in a straight line: the steered wheels keep rolling, so the car can
// still be steered while it stops, and it stops within 55 m (about 0.7 g or better).
TEST_F(VehicleLineupTest, FullBrakeFromHundredKeepsTheSteeredWheelsRolling) {
  for (const char* path :
       {"templates/vehicles/sedan.json", "templates/vehicles/truck.json", "templates/vehicles/sport.json",
        "templates/vehicles/drift_coupe.json", "templates/vehicles/bike.json"}) {
    CarController* car = SpawnCar(path, {0, 0.1f, -190});
    ASSERT_NE(car, nullptr) << path;
    Seconds(0.5f);
    control.accel = 1;
    ASSERT_GT(RunUntil([&] { return Kmh(*car) >= 100.0f; }, 20.0f), 0.0f) << path;
    control.accel = 0;
    control.brake = 1;
    const float z0 = car->transform().Position().z;
    int lockedSteps = 0;
    RunUntil(
        [&] {
          if (car->CurrentSpeed() > 5.0f)
            for (const Ref<Wheel>& w : car->SteeringWheels())
              if (w->IsGrounded() && std::fabs(w->RPM()) < 1.0f) ++lockedSteps;
          return Kmh(*car) < 1.0f || car->CurrentGear() < 0;
        },
        15.0f);
    const float distance = car->transform().Position().z - z0;
    control.brake = 0;
    std::printf("%s: 100-0 km/h in %.1f m, steered wheels locked %d wheel-steps\n", path, distance,
                lockedSteps);
    EXPECT_EQ(lockedSteps, 0) << path;
    EXPECT_LT(distance, 55.0f) << path;
    Destroy(&car->object());
    Steps(1);
  }
}

// Top speed of the slow machines: the limiter holds them at their top gear's cut-off speed,
// so the authored gearing sets their working speed.
TEST_F(VehicleLineupTest, TractorAndBulldozerTopOutAtTheirWorkingSpeeds) {
  struct Case {
    const char* path;
    float seconds, minKmh, maxKmh;
  };
  for (const Case& c : {Case{"templates/vehicles/tractor.json", 24, 35, 45},
                        Case{"templates/vehicles/bulldozer.json", 12, 10, 14}}) {
    CarController* car = SpawnCar(c.path, {0, 0.1f, -175});
    ASSERT_NE(car, nullptr) << c.path;
    Seconds(1.0f);
    control.accel = 1;
    float top = 0;
    RunUntil(
        [&] {
          top = std::fmax(top, Kmh(*car));
          return false;
        },
        c.seconds);
    control.accel = 0;
    std::printf("%s: top %.1f km/h\n", c.path, top);
    EXPECT_GE(top, c.minKmh) << c.path;
    EXPECT_LE(top, c.maxKmh) << c.path;
    EXPECT_LE(top / 3.6f, LimiterSpeed(*car, car->TopGear()) * 1.02f) << c.path;
    Destroy(&car->object());
    Steps(1);
  }
}

// The bulldozer skid-steers: no wheel turns, its sides are driven against each other, so it
// turns on the spot from rest with no throttle, and on the move; reversing, the tail swings
// the way the steering points (as one slowed track makes it).
TEST_F(VehicleLineupTest, BulldozerSkidSteersOnTheSpotAndOnTheMove) {
  struct Case {
    float accel, brake, steer;
    float minTurn, maxTravel;  // degrees turned and metres travelled in four seconds
  };
  const Case cases[] = {
      {0, 0, 1, 60, 2},      // on the spot, to the right
      {0, 0, -1, -60, 2},    // and to the left
      {1, 0, 0.5f, 30, 30},  // on the move
      {0, 1, 1, -25, 30},    // reversing: the nose swings away from the steering
  };
  for (const Case& c : cases) {
    CarController* car = SpawnCar("templates/vehicles/bulldozer.json", {0, 0.1f, -175});
    ASSERT_NE(car, nullptr);
    Seconds(0.5f);
    control.accel = c.accel;
    control.brake = c.brake;
    Seconds(1.0f);
    control.steer = c.steer;
    const Vec3 start = car->transform().Position();
    float turned = 0, widestWheelAngle = 0, fastestTrack = 0;
    for (int i = 0; i < 200; ++i) {
      Steps(1);
      turned += car->RB()->AngularVelocity().y * kDt * 57.29578f;
      for (const Ref<Wheel>& w : car->Wheels) {
        widestWheelAngle = std::fmax(widestWheelAngle, std::fabs(w->PhysicsWheel()->SteerAngle()));
        // Surface speed of the wheels once the turn is under way, m/s.
        if (i >= 100)
          fastestTrack = std::fmax(fastestTrack, std::fabs(w->RPM()) / 60.0f * 6.2831853f * w->Radius());
      }
    }
    const float travel = Vec3::Distance(start, car->transform().Position());
    std::printf(
        "bulldozer accel %.0f brake %.0f steer %+.1f: turned %.0f deg, travelled %.1f m, wheels at %.1f "
        "m/s\n",
        c.accel, c.brake, c.steer, turned, travel, fastestTrack);
    if (c.minTurn > 0) {
      EXPECT_GT(turned, c.minTurn) << c.steer;
    } else {
      EXPECT_LT(turned, c.minTurn) << c.steer;
    }
    EXPECT_LT(travel, c.maxTravel) << c.steer;
    EXPECT_EQ(widestWheelAngle, 0.0f) << "no wheel steers";
    // The sides turn the body rather than spin in place (the machine itself does 3.3 m/s at most).
    EXPECT_LT(fastestTrack, c.accel == 0 && c.brake == 0 ? 1.5f : 5.0f) << c.steer;
    EXPECT_GT(car->transform().Up().y, 0.95f);
    control = ScriptedControl{};
    Destroy(&car->object());
    Steps(1);
  }
}

TEST_F(VehicleLineupTest, SportsCarReachesHundredInAboutFiveSeconds) {
  CarController* car = SpawnCar("templates/vehicles/sport.json", {0, 0.1f, -175});
  ASSERT_NE(car, nullptr);
  Seconds(1.5f);
  control.accel = 1;
  const float t = RunUntil([&] { return Kmh(*car) >= 100.0f; }, 12.0f);
  std::printf("sport 0-100 km/h: %.2f s\n", t);
  EXPECT_GE(t, 4.0f);
  EXPECT_LE(t, 6.5f);
}

TEST_F(VehicleLineupTest, DriftCoupeHandBrakeSwingsTheTailOutWhereTheSedanStaysTidier) {
  // The same manoeuvre in both: 60 km/h, half the steering and a pull on the hand brake.
  auto peakSlide = [&](const char* path, float x) {
    CarController* car = SpawnCar(path, {x, 0.1f, -175});
    EXPECT_NE(car, nullptr) << path;
    if (!car) return 0.0f;
    Seconds(1.0f);
    control = ScriptedControl{};
    control.accel = 1;
    RunUntil([&] { return Kmh(*car) >= 60.0f; }, 10.0f);
    control.accel = 0;
    control.steer = 0.5f;
    control.handBrake = true;
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
      Steps(1);
      peak = std::fmax(peak, std::fabs(car->VelocityAngle()));
    }
    control = ScriptedControl{};
    const float up = car->transform().Up().y;
    EXPECT_GT(up, 0.9f) << path << " stays on its wheels";
    Destroy(&car->object());
    Steps(1);
    return peak;
  };
  const float drift = peakSlide("templates/vehicles/drift_coupe.json", -4.0f);
  const float sedan = peakSlide("templates/vehicles/sedan.json", -4.0f);
  std::printf("hand brake at 60 km/h: drift coupe slides %.0f deg, sedan %.0f deg\n", drift, sedan);
  EXPECT_GT(drift, 20.0f);
  EXPECT_GT(drift, sedan * 1.3f);
}

TEST_F(VehicleLineupTest, TractorTowsTheTrailer) {
  const Vec3 at{0, 0.1f, -140};
  CarController* tractor = SpawnCar("templates/vehicles/tractor.json", at);
  ASSERT_NE(tractor, nullptr);
  ASSERT_TRUE(tractor->TrailerConnectorPosition);
  Object* t = SpawnVehicle("templates/vehicles/trailer.json", at);
  ASSERT_NE(t, nullptr);
  auto* trailer = t->GetComponent<TrailerController>();
  ASSERT_NE(trailer, nullptr);
  // The trailer's coupling 0.2 m behind the tow ball.
  const Vec3 hitch = tractor->TrailerConnectorPosition->transform().LocalPosition();
  const Vec3 coupling = trailer->TrailerConnectorPosition->transform().Position() - t->transform().Position();
  t->transform().SetPosition(at + Vec3{0, 0, hitch.z - 0.2f - coupling.z});
  Seconds(0.5f);
  ASSERT_TRUE(tractor->CanConnectTrailer()) << "the trailer's coupling is inside the hitch zone";
  tractor->TryConnectDisconnectTrailer();
  ASSERT_EQ(tractor->ConnectedTrailer(), trailer);
  Seconds(1.0f);
  const Vec3 start = t->transform().Position();
  Cruise(*tractor, 20, 400);
  const float towed = t->transform().Position().z - start.z;
  std::printf("tractor towed the trailer %.1f m at %.0f km/h\n", towed, Kmh(*tractor));
  EXPECT_NE(trailer->CouplingJoint(), nullptr) << "the coupling held";
  EXPECT_GT(towed, 25.0f);
  EXPECT_GT(tractor->transform().Up().y, 0.98f);
}

TEST_F(VehicleLineupTest, BulldozerBladePushesACrate) {
  RigidBody* crate = nullptr;
  for (RigidBody* rb : FindObjectsOfType<RigidBody>())
    if (rb->object().Name() == "Crate4") crate = rb;
  ASSERT_NE(crate, nullptr) << "the test level's crate";
  const Vec3 crateStart = crate->transform().Position();
  // Square behind the crate, 6 m back, facing it along +z.
  CarController* dozer = SpawnCar("templates/vehicles/bulldozer.json", crateStart + Vec3{0, -0.55f, -9.0f});
  ASSERT_NE(dozer, nullptr);
  Seconds(1.0f);
  control.accel = 1;
  Seconds(8.0f);
  const Vec3 moved = crate->transform().Position() - crateStart;
  std::printf("bulldozer pushed the crate %.1f m forward, %.1f m sideways; crate at %.2f m high\n", moved.z,
              std::fabs(moved.x), crate->transform().Position().y);
  EXPECT_GT(moved.z, 6.0f) << "the blade pushed it ahead";
  EXPECT_LT(crate->transform().Position().y, 2.0f) << "the crate is pushed, not thrown up or climbed over";
  EXPECT_GT(dozer->transform().Up().y, 0.97f) << "the machine did not ride up onto the crate";
  EXPECT_GT(Kmh(*dozer), 4.0f) << "still pushing";
}

// The showroom paints shared material assets chosen by the vehicle's name: a vehicle named for
// the drift car or the truck must use exactly those paints (a panel left on another material
// stays unpainted), and no other vehicle may use them (it would change colour with them).
TEST_F(VehicleLineupTest, PaintableVehiclesUseExactlyTheirSharedPaints) {
  const std::set<std::string> drift = {
      "materials/vehicles/paint/drift_body_0.json", "materials/vehicles/paint/drift_body_1.json",
      "materials/vehicles/paint/drift_body_2.json", "materials/vehicles/paint/drift_body_3.json",
      "materials/vehicles/paint/drift_body_4.json", "materials/vehicles/paint/drift_rim.json"};
  const std::set<std::string> truck = {
      "materials/vehicles/paint/truck_body_0.json", "materials/vehicles/paint/truck_body_1.json",
      "materials/vehicles/paint/truck_body_2.json", "materials/vehicles/paint/truck_rim.json"};
  GameSettings* gs = B::GameSettings();
  ASSERT_NE(gs, nullptr);
  ASSERT_GE(gs->AvailableVehicles.size(), 6u);
  int drifts = 0, trucks = 0;
  float x = -60;
  for (const AssetRef<Template>& t : gs->AvailableVehicles) {
    ASSERT_TRUE(t);
    Object* o = Instantiate(*t, Vec3{x, 0.1f, 150}, Quat::Identity());
    x += 10;
    ASSERT_NE(o, nullptr) << t->Path();
    std::set<std::string> paints;
    for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>(true))
      for (const AssetRef<Material>& m : r->SharedMaterials())
        if (m && m->Path().find("materials/vehicles/paint/") != std::string::npos) paints.insert(m->Path());
    const std::string& name = o->Name();
    // The showroom's body lookup tests "Drift" before "Truck".
    const std::set<std::string> expected = name.find("Drift") != std::string::npos ? drift
                                           : name.find("Truck") != std::string::npos
                                               ? truck
                                               : std::set<std::string>{};
    EXPECT_EQ(paints, expected) << name << " (" << t->Path() << ")";
    drifts += expected == drift ? 1 : 0;
    trucks += expected == truck ? 1 : 0;
  }
  EXPECT_EQ(drifts, 1) << "one drift car in the line-up";
  EXPECT_EQ(trucks, 1) << "one truck in the line-up";
}

}  // namespace
}  // namespace wf::test
