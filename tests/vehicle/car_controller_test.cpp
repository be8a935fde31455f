// The car's rules, driven through its physics step on the test level: gear table, automatic
// gearbox, limiter and backfire, governor, brakes, steering aids, the steering-wheel model
// and reset.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/math/mathf.h"
#include "platform/physics/physics_wheel.h"
#include "platform/render/particle_system.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

TEST(GearboxConfigTest, AllGearsRatioHoldsReverseNeutralAndForwardGears) {
  GearboxConfig g;
  g.GearsRatio = {3.5f, 2.0f, 1.3f, 1.0f};
  g.MainRatio = 4;
  g.ReversGearRatio = 3;
  const std::vector<float> expected = {-12, 0, 14, 8, 5.2f, 4};
  const std::vector<float> all = g.BuildAllGearsRatio();
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_FLOAT_EQ(all[i], expected[i]) << i;
}

TEST(CarRulesTest, GovernorSharesTheTorqueByWheelSpeed) {
  struct Case {
    float allowed, wheel, share;
  };
  const Case cases[] = {
      {500, 0, 1},                // standing wheel: full torque
      {500, 250, 1},              // slower than the engine allows
      {500, 500, 1},              // exactly as fast
      {500, 750, 1.0f / 3.0f},    // one and a half times
      {500, 1000, 0},             // twice as fast: no torque
      {500, 1500, -1.0f / 3.0f},  // three times: engine braking of a third
      {500, 1e9f, -1},            // far beyond: at most full engine braking
      {500, -300, 1},             // turning against the gear: full torque
      {-400, -800, 0},            // reverse works the same way
      {0, 300, -1},               // neutral: the wheel is only held back
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CarController::Governor(c.allowed, c.wheel), c.share, 1e-5f) << c.wheel;
}

TEST(CarRulesTest, LimiterShareFadesTheDriveBetweenTargetAndCutOff) {
  struct Case {
    float engineRpm, target, cutOff, share;
  };
  const Case cases[] = {
      {0, 6400, 6800, 1},
      {6400, 6400, 6800, 1},
      {6600, 6400, 6800, 0.5f},
      {6800, 6400, 6800, 0},
      {9000, 6400, 6800, 0},
      {2000, 2000, 2000, 0},
      {1999, 2000, 2000, 1},  // no fade band: a hard cut at the
                              // cut-off
      {2100, 2200, 2000, 0},  // target above the cut-off: the cut-off still holds
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CarController::LimiterShare(c.engineRpm, c.target, c.cutOff), c.share, 1e-5f) << c.engineRpm;
}

TEST(CarRulesTest, BackfireFiresWhenTheDrawIsAtMostTheChance) {
  EXPECT_TRUE(CarController::BackfireFires(0.2f, 0.0f));
  EXPECT_TRUE(CarController::BackfireFires(0.2f, 0.2f));
  EXPECT_FALSE(CarController::BackfireFires(0.2f, 0.2001f));
  EXPECT_FALSE(CarController::BackfireFires(0.0f, 0.0001f));
  EXPECT_TRUE(CarController::BackfireFires(1.0f, 1.0f));
}

class CarRulesOnTrack : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    car = SpawnSedan();
    ASSERT_NE(car, nullptr);
    car->OnChangeGearAction.Add([this](int g) { gears.push_back(g); });
    Seconds(1.0f);
    gears.clear();
  }
  Wheel* Front() const { return car->Wheels[0].Get(); }
  Wheel* Rear() const { return car->Wheels[2].Get(); }

  CarController* car = nullptr;
  std::vector<int> gears;
};

TEST_F(CarRulesOnTrack, AcceleratorInNeutralSelectsFirstAtOnceWithoutAShift) {
  ASSERT_EQ(car->CurrentGear(), 0);
  control.accel = 1;
  Steps(1);
  EXPECT_EQ(car->CurrentGear(), 1);
  EXPECT_FALSE(car->InChangeGear()) << "no torque is lost to a shift timer";
  EXPECT_EQ(gears, std::vector<int>{1});
  EXPECT_GT(car->EngineRPM(), car->MinRPM()) << "the engine revs with the fast rate";
  Steps(1);
  EXPECT_GT(Rear()->PhysicsWheel()->MotorTorque(), 0.0f);
}

TEST_F(CarRulesOnTrack, BrakePedalInNeutralSelectsReverseAndThenDrivesBackwards) {
  control.brake = 1;
  Steps(1);
  ASSERT_EQ(car->CurrentGear(), -1);
  Steps(1);
  EXPECT_FLOAT_EQ(car->CurrentAcceleration, 1.0f) << "in reverse the brake pedal drives";
  EXPECT_FLOAT_EQ(car->CurrentBrake, 0.0f);
  EXPECT_LT(Rear()->PhysicsWheel()->MotorTorque(), 0.0f);
  Seconds(2.0f);
  EXPECT_EQ(car->VehicleDirection(), -1);
  // The accelerator now brakes.
  control.brake = 0;
  control.accel = 1;
  Steps(1);
  EXPECT_FLOAT_EQ(car->CurrentBrake, 1.0f);
  EXPECT_GT(Front()->PhysicsWheel()->BrakeTorque(), 0.0f);
  // Releasing both pedals below 1 m/s returns to neutral.
  control.accel = 0;
  ASSERT_GT(RunUntil([&] { return car->CurrentGear() == 0; }, 10.0f), 0.0f);
  EXPECT_LT(car->CurrentSpeed(), 1.0f);
}

TEST_F(CarRulesOnTrack, UpShiftsAboveTheThresholdAndGivesNoTorqueDuringTheShift) {
  control.accel = 1;
  ASSERT_GT(RunUntil([&] { return car->CurrentGear() == 2; }, 10.0f), 0.0f);
  EXPECT_TRUE(car->InChangeGear());
  EXPECT_GE(car->EngineRPM(), car->Engine.RPMToNextGear - 400) << "shifted near the threshold";
  // The shift began after this step's torque was handed out; from the next step on, none.
  Steps(1);
  EXPECT_EQ(Rear()->PhysicsWheel()->MotorTorque(), 0.0f);
  // No further automatic change while the shift lasts.
  const int steps = static_cast<int>(std::ceil(car->Gearbox.ChangeUpGearTime / kDt));
  for (int i = 2; i < steps; ++i) {
    Steps(1);
    EXPECT_EQ(car->CurrentGear(), 2);
    if (car->InChangeGear()) {
      EXPECT_EQ(Rear()->PhysicsWheel()->MotorTorque(), 0.0f) << i;
    }
  }
  Seconds(0.1f);
  EXPECT_FALSE(car->InChangeGear());
  EXPECT_GT(Rear()->PhysicsWheel()->MotorTorque(), 0.0f);
}

// Full throttle into the crash wall and on against it: the engine sits at the limiter with the
// drive wheels spinning or held, and whatever the tyres read (a bike thrown about lands on a
// spinning wheel with its slip measure just reset), the box never shifts up at a road speed at
// which first gear would not even reach the down-shift threshold.
TEST_F(TrackTest, PinnedAgainstAWallTheAutomaticBoxDoesNotShiftUp) {
  struct Case {
    const char* path;
    float z;
  };
  for (const Case& c : {Case{"templates/vehicles/bike.json", 192}, Case{"templates/vehicles/sedan.json", 185},
                        Case{"templates/vehicles/tractor.json", 188}}) {
    CarController* car = SpawnCar(c.path, {0, 0.1f, c.z});
    ASSERT_NE(car, nullptr) << c.path;
    Seconds(0.5f);
    float radius = 0;
    for (const Ref<Wheel>& w : car->DriveWheels())
      radius += w->Radius() / static_cast<float>(car->DriveWheels().size());
    const float firstGear = car->AllGearsRatio()[2];
    const float slowest = car->Engine.RPMToPrevGear / firstGear / 60.0f * 6.2831853f * radius;
    int previous = car->CurrentGear();
    std::vector<float> slowUpShifts;
    car->OnChangeGearAction.Add([&](int g) {
      if (g > previous && previous >= 1 && car->CurrentSpeed() < slowest)
        slowUpShifts.push_back(car->CurrentSpeed());
      previous = g;
    });
    control.accel = 1;
    Seconds(6.0f);
    control.accel = 0;
    EXPECT_TRUE(slowUpShifts.empty())
        << c.path << ": " << slowUpShifts.size() << " up-shifts below " << slowest << " m/s";
    Destroy(&car->object());
    Steps(1);
  }
}

// The engine starts from standstill and takes a moment to come up to idle; a driver who puts
// the foot down at once must not wait for it: first gear stays in and drives.
TEST_F(TrackTest, FreshlySpawnedMachinesPullAwayAtOnce) {
  for (const char* path : {"templates/vehicles/tractor.json", "templates/vehicles/bulldozer.json",
                           "templates/vehicles/sedan.json"}) {
    CarController* car = SpawnCar(path, {0, 0.1f, -175});
    ASSERT_NE(car, nullptr) << path;
    Seconds(0.3f);
    ASSERT_LT(car->EngineRPM(), car->MinRPM() - 10.0f) << path << " still coming up to idle";
    control.accel = 1;
    int shifts = 0;
    car->OnChangeGearAction.Add([&](int) { ++shifts; });
    Seconds(1.0f);
    control.accel = 0;
    EXPECT_EQ(shifts, 1) << path << ": into first, and no back and forth";
    EXPECT_GT(Kmh(*car), 4.0f) << path;
    Destroy(&car->object());
    Steps(1);
  }
}

TEST_F(CarRulesOnTrack, ManualGearsFollowNextAndPrevWithinTheirRange) {
  car->Gearbox.AutomaticGearBox = false;
  car->PrevGear();
  EXPECT_EQ(car->CurrentGear(), -1);
  car->PrevGear();  // a shift is in progress
  EXPECT_EQ(car->CurrentGear(), -1);
  Seconds(0.3f);
  car->PrevGear();  // nothing below reverse
  EXPECT_EQ(car->CurrentGear(), -1);
  for (int i = 0; i < 10; ++i) {
    car->NextGear();
    Seconds(0.4f);
  }
  EXPECT_EQ(car->CurrentGear(), car->TopGear());
  EXPECT_EQ(gears.size(), static_cast<size_t>(car->TopGear() + 2));
}

TEST_F(CarRulesOnTrack, LimiterPullsTheEngineDownAndBackfiresAboutOneInFive) {
  // Neutral with the manual gearbox: the engine revs freely into the limiter again and again.
  car->Gearbox.AutomaticGearBox = false;
  ParticleSystem* flames = car->Engine.BackFireParticles.front().Get();
  ASSERT_NE(flames, nullptr);
  int backfires = 0;
  car->BackFireAction.Add([&] { ++backfires; });
  control.accel = 1;
  int engagements = 0;
  bool was = false;
  float lowest = 1e9f;
  for (int i = 0; i < 6000; ++i) {
    Steps(1);
    if (car->InCutOff() && !was) ++engagements;
    if (!car->InCutOff() && was) {
      // Landed on the target speed, then this step's normal rise towards the free-revving target.
      EXPECT_GE(car->EngineRPM(), car->Engine.TargetCutOffRPM);
      EXPECT_LT(car->EngineRPM(), car->Engine.CutOffRPM);
    }
    if (was) lowest = std::fmin(lowest, car->EngineRPM());
    was = car->InCutOff();
  }
  EXPECT_GE(lowest, car->Engine.TargetCutOffRPM - 1.0f);
  ASSERT_GT(engagements, 200);
  const float rate = static_cast<float>(backfires) / static_cast<float>(engagements);
  EXPECT_NEAR(rate, car->Engine.ProbabilityBackfire, 0.07f) << backfires << " of " << engagements;
  EXPECT_GT(flames->ParticleCount() + backfires, 0);
}

TEST_F(CarRulesOnTrack, BothPedalsBrakeOnlyTheWheelsThatAreNotDriven) {
  // The tyres' rolling resistance brakes every wheel a little on top of the pedals.
  const float rolling =
      car->RollingResistance * car->RB()->Mass() * 9.81f / static_cast<float>(car->Wheels.size());
  control.accel = 1;
  control.brake = 1;
  Steps(2);
  EXPECT_NEAR(Front()->PhysicsWheel()->BrakeTorque(), Front()->MaxBrakeTorque + rolling * Front()->Radius(),
              0.1f);
  EXPECT_NEAR(Rear()->PhysicsWheel()->BrakeTorque(), rolling * Rear()->Radius(), 0.1f);
  // The hand brake overrides: only its wheels brake, whatever the pedals say.
  control.handBrake = true;
  Steps(1);
  EXPECT_NEAR(Front()->PhysicsWheel()->BrakeTorque(), rolling * Front()->Radius(), 0.1f);
  EXPECT_NEAR(Rear()->PhysicsWheel()->BrakeTorque(), Rear()->MaxBrakeTorque + rolling * Rear()->Radius(),
              0.1f);
}

TEST_F(CarRulesOnTrack, SpinAidSetsTheYawRateAtWalkingPace) {
  control.accel = 1;
  Steps(1);  // first gear
  control.brake = 1;
  const Vec3 home = car->transform().Position();
  for (float steer : {1.0f, 0.0f}) {
    control.steer = steer;
    for (int i = 0; i < 3; ++i) {
      // Held in the air, so the tyres do not fight the yaw the aid sets.
      car->RB()->SetPosition(home + Vec3{0, 3, 0});
      car->RB()->SetVelocity({});
      car->RB()->SetAngularVelocity({0, -0.7f, 0});
      Steps(1);
      EXPECT_NEAR(car->RB()->AngularVelocity().y, car->Steer.HandBrakeAngularHelp * steer, 0.005f) << steer;
    }
  }
}

TEST_F(CarRulesOnTrack, DriftAidCounterSteersIntoTheSlide) {
  car->Gearbox.AutomaticGearBox = false;
  car->Steer.MaxSteerAngle = 25;
  car->SetCurrentGear(2);
  struct Case {
    float drift, counterSteer;
  };
  for (const Case& c : {Case{30, 24}, Case{40, 25}, Case{-30, -24}}) {
    for (int i = 0; i < 60; ++i) {
      // Slide forwards at 10 m/s with the velocity `drift` degrees right of the nose.
      const Quat turn = Quat::AngleAxis(c.drift, Vec3::Up());
      car->RB()->SetVelocity(turn * car->transform().Forward() * 10.0f);
      car->RB()->SetAngularVelocity({});
      Steps(1);
    }
    EXPECT_NEAR(car->CurrentSteerAngle, c.counterSteer, 0.5f) << c.drift;
  }
}

TEST_F(CarRulesOnTrack, NoDriftAidAtTheThresholdsOrOutsideForwardGears) {
  car->Gearbox.AutomaticGearBox = false;
  struct Case {
    float drift, speed;
    int gear;
  };
  const float minSpeed = car->Steer.MinSpeedForHelp;
  // (A set velocity carries float noise in its direction and its length, so both thresholds
  // are probed just inside them.)
  for (const Case& c :
       {Case{4.95f, 10, 2}, Case{30, minSpeed * 0.99f, 2}, Case{30, 10, -1}, Case{30, 10, 0}}) {
    car->SetCurrentGear(c.gear);
    car->CurrentSteerAngle = 0;
    for (int i = 0; i < 20; ++i) {
      const Quat turn = Quat::AngleAxis(c.drift, Vec3::Up());
      car->RB()->SetVelocity(turn * car->transform().Forward() * c.speed);
      car->RB()->SetAngularVelocity({});
      Steps(1);
    }
    EXPECT_NEAR(car->CurrentSteerAngle, 0.0f, 0.01f)
        << c.drift << " " << c.speed << " " << c.gear << " at " << car->CurrentSpeed();
  }
}

TEST_F(CarRulesOnTrack, FullSteeringRangeWhenSlowOrGoingBackwards) {
  control.steer = 1;
  Seconds(1.0f);
  EXPECT_NEAR(car->CurrentSteerAngle, car->Steer.MaxSteerAngle, 0.01f);
  EXPECT_NEAR(Front()->PhysicsWheel()->SteerAngle(), car->Steer.MaxSteerAngle, 0.01f);
  EXPECT_EQ(Rear()->PhysicsWheel()->SteerAngle(), 0.0f);
}

TEST_F(CarRulesOnTrack, SteeringWheelModelTurnsWithTheSteering) {
  ASSERT_TRUE(car->SteerWheel);
  car->SteerWheelMaxAngle = 450;
  const float tilt = car->SteerWheelStartXAngle;
  struct Case {
    float input, turn;
  };
  for (const Case& c : {Case{1, 450}, Case{-0.5f, -225}}) {
    control.steer = c.input;
    Seconds(1.5f);
    ASSERT_NEAR(car->CurrentSteerAngle, c.input * car->Steer.MaxSteerAngle, 0.01f);
    const Quat expected = Quat::AngleAxis(tilt, Vec3::Right()) * Quat::AngleAxis(c.turn, Vec3::Back());
    const Quat got = car->SteerWheel->transform().LocalRotation();
    EXPECT_NEAR(std::fabs(Quat::Dot(expected, got)), 1.0f, 1e-4f) << c.input;
  }
}

TEST_F(CarRulesOnTrack, ResetPutsTheEngineAtIdleInNeutral) {
  car->Gearbox.AutomaticGearBox = false;
  for (int i = 0; i < 3; ++i) {
    car->NextGear();
    Seconds(0.4f);
  }
  control.accel = 1;
  Seconds(0.5f);
  ASSERT_EQ(car->CurrentGear(), 3);
  gears.clear();
  car->ResetVehicle();
  EXPECT_EQ(car->CurrentGear(), 0);
  EXPECT_EQ(gears, std::vector<int>{0});
  EXPECT_FLOAT_EQ(car->EngineRPM(), car->MinRPM());
}

TEST_F(CarRulesOnTrack, WithoutAControlSourceTheCarIdlesInNeutral) {
  control.accel = 1;
  Steps(3);
  ASSERT_EQ(car->CurrentGear(), 1);
  car->SetCarControl(nullptr);
  Steps(1);
  EXPECT_EQ(car->CurrentAcceleration, 0.0f);
  EXPECT_EQ(car->CurrentBrake, 0.0f);
  EXPECT_FALSE(car->InHandBrake());
  EXPECT_EQ(car->CurrentGear(), 0) << "slower than 1 m/s with no pedal";
  Seconds(3.0f);
  EXPECT_NEAR(car->EngineRPM(), car->MinRPM(), 5.0f);
}

}  // namespace
}  // namespace wf::test
