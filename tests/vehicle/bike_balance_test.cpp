// The motorbike as a rider meets it on the test level: it stands at rest only because the
// balance holds it, leans into a steady turn by the angle that balances it, rides straight up
// to its top speed, brakes hard without going over the bars, shrugs off a small push but is
// thrown down by a big hit or a crash (and then lies there), and a reset puts it back up.
#include "vehicle/bike_balance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "damage/detachable_object.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

constexpr float kG = 9.81f;
constexpr float kRad2Deg = 57.29578f;

TEST(BikeBalanceRules, BalancingLeanSteerLimitAndLean) {
  // The lean that balances a turn: tan(lean) = v·ω / g, right turns lean right.
  struct {
    float speed, yawRate, g, lean;
  } const leans[] = {
      {0, 0, kG, 0},          {10, 0.981f, kG, 45},   {10, -0.981f, kG, -45},
      {20, 0.2f, kG, 22.18f}, {-10, 0.981f, kG, -45},  // reversing through a right turn
      {10, 1, 0, 0},                                   // no gravity: nothing to balance against
  };
  for (const auto& c : leans)
    EXPECT_NEAR(BikeBalance::BalancingLean(c.speed, c.yawRate, c.g), c.lean, 0.05f)
        << c.speed << " " << c.yawRate;

  // The lock: full at walking pace, then what gives the lateral acceleration on the wheelbase.
  EXPECT_FLOAT_EQ(BikeBalance::SteerLimit(0, 1.4f, 30, 10), 30);
  EXPECT_FLOAT_EQ(BikeBalance::SteerLimit(1, 1.4f, 30, 10), 30);
  for (float v : {8.0f, 15.0f, 30.0f, 45.0f}) {
    const float lock = BikeBalance::SteerLimit(v, 1.4f, 30, 10);
    EXPECT_NEAR(v * v * std::tan(lock / kRad2Deg) / 1.4f, 10.0f, 0.01f) << v;
  }
  EXPECT_LT(BikeBalance::SteerLimit(44, 1.4f, 30, 10), 0.5f);   // ~160 km/h: a fraction of a degree
  EXPECT_FLOAT_EQ(BikeBalance::SteerLimit(20, 0, 30, 10), 30);  // no wheelbase known: no limit

  // Lean about the bike's own forward axis, whatever its heading or a little pitch.
  struct {
    Vec3 euler;
    float lean;
  } const poses[] = {{{0, 0, 0}, 0},      {{0, 0, -30}, 30},  {{0, 0, 30}, -30},
                     {{0, 135, -20}, 20}, {{8, 60, 25}, -25}, {{0, 0, -100}, 100}};
  for (const auto& c : poses)
    EXPECT_NEAR(BikeBalance::LeanOf(Quat::Euler(c.euler)), c.lean, 0.5f) << c.euler.y << " " << c.euler.z;
}

class BikeTest : public TrackTest {
 protected:
  CarController* SpawnBike(const Vec3& position = {0, 0.1f, -175}, float heading = 0.0f) {
    CarController* car = SpawnCar("templates/vehicles/bike.json", position, heading);
    if (car) balance = car->GetComponent<BikeBalance>();
    return car;
  }
  /// Holds the speed near `kmh` with the pedals.
  void HoldSpeed(const CarController& car, float kmh) {
    control.accel = mathf::Clamp((kmh - Kmh(car)) * 0.2f, 0.0f, 1.0f);
    control.brake = Kmh(car) > kmh + 3.0f ? 0.3f : 0.0f;
  }
  static float Pitch(const CarController& car) { return std::asin(car.transform().Forward().y) * kRad2Deg; }
  /// A concrete block across the straight.
  void Wall(float z) {
    Object* o = CreateObject("TestWall");
    o->transform().SetPosition({0, 1.0f, z + 0.5f});
    o->AddComponent<BoxCollider>()->SetSize({8, 2, 1});
  }

  BikeBalance* balance = nullptr;
};

TEST_F(BikeTest, StandsAtRestOnlyWhileBalanced) {
  CarController* car = SpawnBike();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(balance, nullptr);
  EXPECT_NEAR(balance->Wheelbase(), 1.42f, 0.01f);
  Seconds(1.0f);
  const Vec3 rest = car->transform().Position();
  Seconds(3.0f);
  EXPECT_LT(std::fabs(balance->Lean()), 1.0f);
  EXPECT_LT(Vec3::Distance(car->transform().Position(), rest), 0.02f);
  EXPECT_TRUE(car->VehicleIsGrounded());
  EXPECT_FALSE(balance->HasFallen());

  // Without the rider's balance the same bike topples from a small disturbance.
  balance->SetEnabled(false);
  car->RB()->AddTorque(car->transform().Forward() * 30.0f, ForceMode::Impulse);
  Seconds(3.0f);
  EXPECT_GT(std::fabs(BikeBalance::LeanOf(car->transform().Rotation())), 60.0f);
}

struct TurnCase {
  float kmh, input;
};

class BikeTurnTest : public BikeTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(BikeTurnTest, SteadyTurnLeansToTheBalancingLean) {
  const TurnCase c = GetParam();
  // The skid pad, starting near its east edge and turning left across it.
  CarController* car = SpawnBike({140, 0.1f, -12});
  ASSERT_NE(car, nullptr);
  for (int i = 0; i < 400 && Kmh(*car) < c.kmh - 2.0f; ++i) {
    HoldSpeed(*car, c.kmh);
    Steps(1);
  }
  control.steer = c.input;
  // Settle into the turn, then measure its radius from three points of the path.
  std::vector<Vec3> path;
  float leanSum = 0, speedSum = 0;
  int n = 0;
  for (int i = 0; i < 250; ++i) {
    HoldSpeed(*car, c.kmh);
    Steps(1);
    if (i < 150) continue;
    if (i == 150 || i == 200 || i == 249) path.push_back(car->transform().Position());
    leanSum += balance->Lean();
    speedSum += car->CurrentSpeed();
    ++n;
  }
  ASSERT_EQ(path.size(), 3u);
  const Vec3 a{path[0].x, 0, path[0].z}, b{path[1].x, 0, path[1].z}, d{path[2].x, 0, path[2].z};
  const float ab = Vec3::Distance(a, b), bd = Vec3::Distance(b, d), ad = Vec3::Distance(a, d);
  const float area2 = std::fabs((b.x - a.x) * (d.z - a.z) - (b.z - a.z) * (d.x - a.x));
  ASSERT_GT(area2, 1e-3f);
  const float radius = ab * bd * ad / (2.0f * area2);
  const float speed = speedSum / n, lean = leanSum / n;
  const float balancing = std::atan(speed * speed / (kG * radius)) * kRad2Deg;

  EXPECT_FALSE(balance->HasFallen());
  EXPECT_TRUE(car->VehicleIsGrounded());
  EXPECT_NEAR(speed * 3.6f, c.kmh, 4.0f);
  EXPECT_LT(lean, -5.0f) << "a left turn leans left";
  EXPECT_NEAR(-lean, balancing, 3.0f) << "radius " << radius << " m at " << speed * 3.6f << " km/h";
  // A reasonable radius: tight at town speeds, wide but still a turn faster.
  EXPECT_LT(radius, c.kmh * c.kmh / 3.6f / 3.6f / (kG * 0.25f));
  EXPECT_GT(radius, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, BikeTurnTest,
                         ::testing::Values(TurnCase{20, -1.0f}, TurnCase{35, -0.5f}, TurnCase{50, -1.0f}));

TEST_F(BikeTest, RidesStraightToItsTopSpeed) {
  CarController* car = SpawnBike({0, 0.1f, -190});
  ASSERT_NE(car, nullptr);
  Seconds(0.5f);
  control.accel = 1;
  const float to100 = RunUntil([&] { return Kmh(*car) >= 100; }, 15);
  EXPECT_GT(to100, 2.5f);
  EXPECT_LT(to100, 7.0f);
  float top = 0, worstLean = 0;
  RunUntil(
      [&] {
        top = std::max(top, Kmh(*car));
        worstLean = std::max(worstLean, std::fabs(balance->Lean()));
        return car->transform().Position().z > 160;
      },
      30);
  EXPECT_GT(top, 150.0f);
  EXPECT_LT(top, 175.0f);
  EXPECT_LT(worstLean, 2.0f);
  EXPECT_LT(std::fabs(car->transform().Position().x), 0.5f);
  EXPECT_FALSE(balance->HasFallen());
}

TEST_F(BikeTest, BrakesHardWithoutGoingOverTheFront) {
  CarController* car = SpawnBike();
  ASSERT_NE(car, nullptr);
  control.accel = 1;
  ASSERT_GT(RunUntil([&] { return Kmh(*car) >= 90; }, 15), 0.0f);
  control.accel = 0;
  control.brake = 1;
  const float z0 = car->transform().Position().z;
  float worstPitch = 0;
  const float t = RunUntil(
      [&] {
        worstPitch = std::max(worstPitch, std::fabs(Pitch(*car)));
        return Kmh(*car) < 1;
      },
      10);
  EXPECT_GT(t, 0.0f);
  EXPECT_LT(car->transform().Position().z - z0, 55.0f);  // about 0.6 g or better
  EXPECT_LT(worstPitch, 10.0f);
  EXPECT_LT(std::fabs(balance->Lean()), 3.0f);
  EXPECT_FALSE(balance->HasFallen());
  EXPECT_TRUE(car->VehicleIsGrounded());
}

TEST_F(BikeTest, SmallPushIsCaughtBigHitThrowsItDownUntilReset) {
  struct {
    float impulse;  // N·m·s about the bike's forward axis, rolling it to the right
    bool falls;
  } const cases[] = {{30, false}, {300, true}};
  for (const auto& c : cases) {
    CarController* car = SpawnBike();
    ASSERT_NE(car, nullptr);
    Seconds(1.0f);
    car->RB()->AddTorque(car->transform().Forward() * -c.impulse, ForceMode::Impulse);
    Seconds(3.0f);
    EXPECT_EQ(balance->HasFallen(), c.falls) << c.impulse;
    if (c.falls) {
      // Down and left there: no balancing while it lies.
      EXPECT_GT(std::fabs(balance->Lean()), 60.0f);
      car->ResetVehicle();
      Seconds(2.5f);
      EXPECT_FALSE(balance->HasFallen());
      EXPECT_LT(std::fabs(balance->Lean()), 2.0f);
      EXPECT_TRUE(car->VehicleIsGrounded());
    } else {
      EXPECT_LT(std::fabs(balance->Lean()), 2.0f) << c.impulse;
    }
    Destroy(&car->object());
    Steps(1);
  }
}

TEST_F(BikeTest, CrashThrowsTheRiderAndTheBikeFalls) {
  Wall(-150);
  CarController* car = SpawnBike({0, 0.1f, -185});
  ASSERT_NE(car, nullptr);
  Transform* riderObject = car->transform().Find("Rider");
  DetachableObject* rider = riderObject ? riderObject->object().GetComponent<DetachableObject>() : nullptr;
  ASSERT_NE(rider, nullptr);
  for (int i = 0; i < 250 && car->transform().Position().z < -153; ++i) {
    HoldSpeed(*car, 50);
    Steps(1);
  }
  EXPECT_GT(Kmh(*car), 40.0f);
  control = ScriptedControl{};
  // The rider goes on with the speed the bike had (into the wall, here), not with the
  // stopped bike's.
  float riderSpeed = 0;
  for (int i = 0; i < 10; ++i) {
    Steps(1);
    if (RigidBody* body = rider->RB()) riderSpeed = std::fmax(riderSpeed, body->Velocity().Magnitude());
  }
  EXPECT_GT(riderSpeed, 10.0f);
  Seconds(3.0f);
  // Off the seat, a body of his own on the ground.
  EXPECT_TRUE(rider->IsDetached());
  const Vec3 seat = car->transform().TransformPoint({0, 1.0f, -0.22f});
  const Vec3 riderCentre = rider->transform().TransformPoint({0, 1.34f, 0});
  EXPECT_GT(Vec3::Distance(seat, riderCentre), 0.5f);
  EXPECT_TRUE(rider->IsLoose());
  EXPECT_TRUE(balance->HasFallen());
  EXPECT_GT(std::fabs(balance->Lean()), 60.0f);

  // Reset: upright and balanced again, though the rider is gone (and the dented front may
  // hold it a few degrees off).
  car->ResetVehicle();
  Seconds(2.5f);
  EXPECT_FALSE(balance->HasFallen());
  EXPECT_LT(std::fabs(balance->Lean()), 6.0f);
  EXPECT_TRUE(car->VehicleIsGrounded());
}

// On display outside a driving level (the showroom) the bike is not ridden: no balance acts.
TEST_F(EngineTest, BikeBalanceStaysPassiveOutsideADrivingLevel) {
  auto t = engine->Assets().Load<Template>("templates/vehicles/bike.json");
  ASSERT_TRUE(t);
  Object* o = Instantiate(*t, Vec3{0, 0.1f, 0}, Quat::Identity());
  ASSERT_NE(o, nullptr);
  BikeBalance* balance = o->GetComponent<BikeBalance>();
  ASSERT_NE(balance, nullptr);
  Frames(3);
  EXPECT_FALSE(balance->Enabled());
}

}  // namespace
}  // namespace wf::test
