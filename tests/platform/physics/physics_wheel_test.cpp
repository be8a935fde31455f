// The physics wheel: suspension, rest stability, slopes, slip signs and sizes, driving.
#include <cmath>

#include "physics_fixture.h"

namespace wf::test::physics {
namespace {

// Puts four-wheeled cars on floors, slopes and terrain, steps the engine by 0.02 s at a time and
// compares what body and wheels report with figures worked out by hand. A typical scene lets the
// springs settle first, then sets speeds, torques or steering and steps again before reading,
// because a wheel that has not settled would mix its own bouncing into the measurement. Where a
// car is given a sudden speed to roll at, its wheels get the matching spin, speed over radius, or
// the run would begin with a skid. Watch measures from the pose at its call, so it belongs after
// the settling steps.
class PhysicsWheelTest : public PhysicsTest {
 protected:
  /// Largest distance the body travels and largest speed it reaches over n steps.
  void Watch(RigidBody* body, int n, float& drift, float& maxSpeed) {
    const Vec3 start = body->Position();
    drift = 0;
    maxSpeed = 0;
    for (int i = 0; i < n; ++i) {
      Steps(1);
      // Keeps the greatest distance from the start, not the last one, so a body that wanders off
      // and comes back still counts as having drifted.
      drift = std::fmax(drift, (body->Position() - start).Magnitude());
      maxSpeed = std::fmax(maxSpeed, body->Velocity().Magnitude());
    }
  }
};

TEST_F(PhysicsWheelTest, CarSettlesOnItsSprings) {
  Floor();
  Car car = MakeCar({0, 0.9f, 0});
  // 150 steps are 3 s, time for the car to drop from 0.9 to its resting height of 0.5 and for the
  // springs to come to rest.
  Steps(150);
  float load = 0;
  for (PhysicsWheel* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(w->Compression(), 0.5f, 0.05f) << "rests at the spring's target position";
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    // The wheels stand symmetrically about the centre of mass, so each carries a quarter of the
    // car: 1500 / 4 = 375 kg.
    EXPECT_NEAR(w->SprungMass(), 1500.0f / 4, 1.0f);
    load += hit.force;
  }
  // At rest the four ground forces together carry the whole weight, 1500 × 9.81 = 14715 N, give or
  // take 2 percent (about 294 N).
  EXPECT_NEAR(load, 1500 * 9.81f, 0.02f * 1500 * 9.81f);
  // Suspension tops 0.5 above the contact: travel 0.3 × 0.5 + radius 0.35.
  EXPECT_NEAR(car.body->Position().y, 0.5f, 0.02f);
  EXPECT_LT(car.body->Velocity().Magnitude(), 0.01f);
  Vec3 pos;
  Quat rot;
  // The suspension tops are level with the body origin at 0.5; half of the 0.3 m travel below that
  // puts the wheel centre at 0.5 - 0.15 = 0.35, which equals the radius.
  car.wheels[0]->GetWorldPose(pos, rot);
  EXPECT_NEAR(pos.y, 0.35f, 0.02f) << "the tyre's centre sits one radius above the ground";
}

TEST_F(PhysicsWheelTest, DroppedCarLandsOnItsWheelsAndSettles) {
  Floor();
  // Both cars live in the same world. The height also sets x, 20 for the first and 50 for the
  // second, so the later car does not land on the earlier one.
  for (float height : {2.0f, 5.0f}) {
    Car car = MakeCar({height * 10, 0.5f + height, 0});
    float highest = 0, lowest = 1e9f;
    bool landed = false;
    for (int i = 0; i < 200; ++i) {
      Steps(1);
      landed |= car.wheels[0]->IsGrounded();
      // Heights count from the first touch of the front left wheel; otherwise the drop itself
      // would set the highest point and hide a bounce.
      if (landed) {
        highest = std::fmax(highest, car.body->Position().y);
        lowest = std::fmin(lowest, car.body->Position().y);
      }
    }
    EXPECT_LT(highest, 0.5f + 0.3f * height) << "no bounce high into the air from " << height;
    EXPECT_GT(lowest, 0.1f) << "the body stays above the ground";
    EXPECT_NEAR(car.body->Position().y, 0.5f, 0.02f);
    EXPECT_LT(car.body->Velocity().Magnitude(), 0.02f);
    // w is the cosine of half the rotation angle, so 0.999 allows about 5 degrees of tilt and turn
    // together.
    EXPECT_GT(car.body->Rotation().w, 0.999f) << "lands level";
  }
}

TEST_F(PhysicsWheelTest, CarHittingAWallAtSpeedStopsThereInOnePiece) {
  Floor();
  // The wall's near face is at z = 29.85. At 40 m/s the car covers 0.8 m in a step, more than the
  // wall's 0.3 m thickness, so this also tries whether a fast car can pass through it.
  StaticBox("Wall", {0, 1.5f, 30}, {20, 3, 0.3f});
  Car car = MakeCar({0, 0.5f, 0});
  auto* rec = car.root->AddComponent<ReportRecorder>();
  Steps(30);
  car.body->SetVelocity({0, 0, 40});
  for (PhysicsWheel* w : car.wheels) w->SetAngularVelocity(40 / w->radius);
  float maxSpin = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    maxSpin = std::fmax(maxSpin, car.body->AngularVelocity().Magnitude());
  }
  EXPECT_LT(car.body->Position().z, 30.0f - 2.0f) << "front of the car stops at the wall";
  EXPECT_LT(car.body->Velocity().Magnitude(), 5.0f);
  EXPECT_LT(maxSpin, 15.0f) << "no explosion";
  ASSERT_FALSE(rec->enters.empty());
  // Points into the recorder's vector, so no step may run while it is in use: a new report could
  // move the elements.
  const Collision* wallHit = nullptr;
  for (const Collision& c : rec->enters)
    if (c.object->Name() == "Wall") wallHit = &c;
  ASSERT_NE(wallHit, nullptr);
  // The velocity is that of the other object seen from this one: a standing wall minus a car at
  // +40 gives about -40. Stopping 1500 kg from 40 m/s takes 60000 N·s, and the check on the
  // impulse asks for at least half of that.
  EXPECT_LT(wallHit->relativeVelocity.z, -30.0f) << "the wall comes at the car";
  EXPECT_LT(wallHit->impulse.z, -1500 * 20.0f) << "a big stopping impulse";
  EXPECT_EQ(wallHit->thisCollider->object().Name(), "Shell");
}

TEST_F(PhysicsWheelTest, LoadedWheelsAtRestNeitherCreepNorJitter) {
  Floor();
  Car car = MakeCar({0, 0.55f, 0});
  Steps(100);
  float drift, maxSpeed;
  Watch(car.body, 250, drift, maxSpeed);
  EXPECT_LT(drift, 0.002f);
  EXPECT_LT(maxSpeed, 0.01f);
  for (PhysicsWheel* w : car.wheels) EXPECT_NEAR(w->Rpm(), 0.0f, 0.5f);
}

TEST_F(PhysicsWheelTest, BrakedCarHoldsOnAFifteenDegreeSlope) {
  struct Case {
    float brake;
    float heading;  // degrees about up: 0 faces uphill, 90 across the slope
    bool holds;
  };
  const Case cases[] = {{3000, 0, true}, {3000, 180, true}, {3000, 90, true}, {0, 0, false}};
  for (const Case& c : cases) {
    // SetUp and TearDown are called by hand around each case, so every slope starts in a world of
    // its own and no car is left over from the case before.
    SetUp();
    const Quat slope = Quat::AngleAxis(-15, Vec3::Right());  // rises towards +z
    Floor(slope);
    // The heading is applied first and the slope after it, so the car turns about its own up axis
    // and is then tilted with the floor. The position is 0.55 m along the floor's normal, since
    // the tilted top still passes through the origin.
    Car car = MakeCar(slope * Vec3(0, 0.55f, 0), {}, slope * Quat::AngleAxis(c.heading, Vec3::Up()));
    car.SetBrake(c.brake);
    Steps(100);
    float drift, maxSpeed;
    Watch(car.body, 250, drift, maxSpeed);
    if (c.holds) {
      EXPECT_LT(drift, 0.01f) << c.heading;
      EXPECT_LT(maxSpeed, 0.02f) << c.heading;
    } else {
      EXPECT_GT(drift, 1.0f) << "an unbraked car rolls down";
    }
    TearDown();
  }
}

TEST_F(PhysicsWheelTest, SlipSignsAndSizes) {
  Floor();
  // Spinning in place: the body is held, the driven wheels spin up.
  Car held = MakeCar({0, 0.5f, 0});
  // With the body frozen the ground speed stays zero, so whatever the driven wheels turn shows up
  // as slip. SetMotor drives the rear pair by default, which leaves the front wheels as the
  // comparison.
  held.body->SetConstraints(kFreezeAll);
  Steps(50);
  held.SetMotor(3000);
  Steps(25);
  WheelHit hit;
  ASSERT_TRUE(held.wheels[2]->GetGroundHit(hit));
  EXPECT_GT(hit.forwardSlip, 2.0f) << "faster than the ground: positive";
  EXPECT_GT(held.wheels[2]->Rpm(), 50.0f);
  ASSERT_TRUE(held.wheels[0]->GetGroundHit(hit));
  EXPECT_NEAR(hit.forwardSlip, 0.0f, 1e-3f) << "undriven wheel";

  // Locked and sliding: braking hard at speed.
  Car sliding = MakeCar({20, 0.5f, 0});
  Steps(60);
  sliding.body->SetVelocity({0, 0, 15});
  for (PhysicsWheel* w : sliding.wheels) w->SetAngularVelocity(15 / w->radius);
  sliding.SetBrake(20000);
  Steps(3);
  for (PhysicsWheel* w : sliding.wheels) {
    ASSERT_TRUE(w->GetGroundHit(hit));
    // The slip is expected at -1 while the car still does nearly 15 m/s, so it is a ratio to the
    // ground speed and not a speed difference in m/s.
    EXPECT_NEAR(hit.forwardSlip, -1.0f, 0.02f) << "locked: slower than the ground";
    EXPECT_NEAR(w->Rpm(), 0.0f, 1e-3f);
    EXPECT_NEAR(hit.forwardDir.z, 1.0f, 1e-3f);
  }

  // Sliding sideways, to the right and to the left.
  for (float sign : {1.0f, -1.0f}) {
    Car side = MakeCar({sign * 40, 0.5f, 0});
    Steps(60);
    side.body->SetVelocity({sign * 6, 0, 0});
    Steps(2);
    for (PhysicsWheel* w : side.wheels) {
      ASSERT_TRUE(w->GetGroundHit(hit));
      // Multiplying by the sign lets one check serve both directions: a slide to the left must
      // give a negative slip. The sideways axis itself keeps pointing to +x in both runs.
      EXPECT_GT(hit.sidewaysSlip * sign, 1.0f) << "sliding " << (sign > 0 ? "right" : "left");
      EXPECT_NEAR(hit.sidewaysDir.x, 1.0f, 1e-3f);
    }
  }
}

TEST_F(PhysicsWheelTest, DrivesBrakesAndSteersLikeACar) {
  Floor();
  Car car = MakeCar({0, 0.5f, 0});
  Steps(50);
  // Accelerating: rear-wheel drive pushes forwards, small positive slip.
  car.SetMotor(700);
  Steps(150);
  const float speed = car.body->Velocity().z;
  EXPECT_GT(speed, 6.0f) << "4000 N on 1500 kg for 3 s";
  EXPECT_LT(std::fabs(car.body->Velocity().x), 0.1f) << "drives straight";
  WheelHit hit;
  ASSERT_TRUE(car.wheels[3]->GetGroundHit(hit));
  EXPECT_GT(hit.forwardSlip, 0.0f);
  EXPECT_LT(hit.forwardSlip, 0.4f);
  const float groundRpm = speed / car.wheels[3]->radius * 60 / (2 * kPi);
  EXPECT_GT(car.wheels[3]->Rpm(), groundRpm);
  EXPECT_NEAR(car.wheels[0]->Rpm(), groundRpm, 0.02f * groundRpm)
      << "an undriven wheel rolls with the ground";

  // Steering right turns the car clockwise seen from above.
  car.SetMotor(0);
  car.SetSteer(15);
  Steps(25);
  EXPECT_GT(car.body->AngularVelocity().y, 0.2f);
  EXPECT_GT(car.body->Velocity().x, 0.5f);
  car.SetSteer(0);
  Steps(50);
}

TEST_F(PhysicsWheelTest, BrakingDistanceFollowsBrakeTorqueAndGrip) {
  Floor();
  struct Case {
    float brakeTorque;         // per wheel, N·m
    float minDecel, maxDecel;  // m/s²
  };
  // 1000 N·m on a 0.35 m wheel is 2857 N per wheel: 7.6 m/s² if no wheel locked; the rear
  // wheels, unloaded as the car pitches forward, lock and slide, so it is a little less. A
  // brake far above the grip locks every wheel: the car slides on the curve's asymptote
  // (0.5 of the load, 4.9 m/s²).
  const Case cases[] = {{1000, 4.5f, 7.7f}, {10000, 4.4f, 5.2f}};
  float x = 0;
  for (const Case& c : cases) {
    Car car = MakeCar({x, 0.5f, 0});
    x += 10;
    Steps(60);
    const float v0 = 20;
    car.body->SetVelocity({0, 0, v0});
    for (PhysicsWheel* w : car.wheels) w->SetAngularVelocity(v0 / w->radius);
    const Vec3 start = car.body->Position();
    car.SetBrake(c.brakeTorque);
    Steps(400);
    const float distance = (car.body->Position() - start).Magnitude();
    EXPECT_LT(car.body->Velocity().Magnitude(), 0.05f);
    EXPECT_GT(distance, v0 * v0 / (2 * c.maxDecel)) << c.brakeTorque;
    EXPECT_LT(distance, v0 * v0 / (2 * c.minDecel)) << c.brakeTorque;
    EXPECT_LT(std::fabs(car.body->Position().x - start.x), 0.2f) << "stays straight";
  }
}

TEST_F(PhysicsWheelTest, WheelInTheAirSpinsFreelyAndBrakeStopsIt) {
  Car car = MakeCar({0, 10, 0});
  // There is no floor, and without gravity the body stays at y = 10, which the pose check further
  // down relies on.
  car.body->SetUseGravity(false);
  PhysicsWheel* w = car.wheels[2];
  w->SetMotorTorque(100);
  Steps(10);
  EXPECT_FALSE(w->IsGrounded());
  WheelHit hit;
  EXPECT_FALSE(w->GetGroundHit(hit));
  // The inertia of a solid disc, ½ m r². A constant torque over 10 steps, 0.2 s, should then give
  // a spin of torque / inertia × 0.2.
  const float inertia = 0.5f * w->mass * w->radius * w->radius;
  EXPECT_NEAR(w->AngularVelocity(), 100 / inertia * 0.2f, 0.05f * 100 / inertia * 0.2f);
  w->SetMotorTorque(0);
  w->SetBrakeTorque(1000);
  Steps(5);
  // Exactly zero: a brake may take a wheel's spin away but must not turn it backwards.
  EXPECT_EQ(w->Rpm(), 0.0f);
  Vec3 pos;
  Quat rot;
  w->GetWorldPose(pos, rot);
  EXPECT_NEAR(pos.y, 10 - w->suspensionDistance, 1e-3f) << "fully extended";
  car.wheels[0]->SetSteerAngle(30);
  // No step runs after the steering angle is set, so the pose has to follow the new angle at once.
  car.wheels[0]->GetWorldPose(pos, rot);
  EXPECT_NEAR(Vec3::SignedAngle(Vec3::Forward(), rot * Vec3::Forward(), Vec3::Up()), 30.0f, 0.5f);
}

// Wheels linked into a group turn as one, as road wheels under a track do: a torque on one
// of them turns them all, at the speed that keeps their angular momentum; a brake on one
// holds them all. Wheels outside the group (or in another) turn by themselves.
TEST_F(PhysicsWheelTest, LinkedWheelsTurnTogether) {
  Car car = MakeCar({0, 10, 0});
  car.body->SetUseGravity(false);
  car.wheels[0]->linkGroup = car.wheels[2]->linkGroup = 0;  // the left side
  car.wheels[1]->linkGroup = 1;                             // alone in its group
  car.wheels[2]->SetMotorTorque(100);
  car.wheels[3]->SetMotorTorque(100);
  Steps(10);
  const float inertia = 0.5f * car.wheels[2]->mass * car.wheels[2]->radius * car.wheels[2]->radius;
  const float alone = 100 / inertia * 0.2f;
  EXPECT_NEAR(car.wheels[0]->AngularVelocity(), car.wheels[2]->AngularVelocity(), 1e-4f);
  EXPECT_NEAR(car.wheels[2]->AngularVelocity(), alone / 2, 0.05f * alone);
  EXPECT_NEAR(car.wheels[3]->AngularVelocity(), alone, 0.05f * alone) << "unlinked";
  EXPECT_EQ(car.wheels[1]->AngularVelocity(), 0.0f) << "a group of one";
  car.wheels[2]->SetMotorTorque(0);
  car.wheels[0]->SetBrakeTorque(1000);
  Steps(5);
  EXPECT_NEAR(car.wheels[2]->AngularVelocity(), 0.0f, 1e-3f) << "braking one wheel holds the group";
}

TEST_F(PhysicsWheelTest, CarOnAHeightFieldSettles) {
  Object* t = CreateObject("Terrain");
  t->transform().SetPosition({-50, 0, -50});
  auto* tc = t->AddComponent<TerrainCollider>();
  const int n = 65;
  std::vector<float> h(n * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) h[z * n + x] = 0.2f + 0.02f * std::sin(x * 0.4f) * std::sin(z * 0.3f);
  tc->SetHeights(n, n, h, {100, 10, 100});
  Car car = MakeCar({0, tc->SampleHeight(0, 0) + 0.6f, 0});
  // The waves are slopes, and an unbraked car could roll on them and spoil the drift check.
  car.SetBrake(500);
  Steps(200);
  float drift, maxSpeed;
  Watch(car.body, 100, drift, maxSpeed);
  EXPECT_LT(drift, 0.01f);
  for (PhysicsWheel* w : car.wheels) EXPECT_TRUE(w->IsGrounded());
}

}  // namespace
}  // namespace wf::test::physics
