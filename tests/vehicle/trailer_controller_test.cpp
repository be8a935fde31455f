// Trailer coupling on the test level: the truck picks up the trailer it backs onto, the slack
// is pulled in step by step, the leg rises, the pair takes a 90 degree turn, and a yank tears
// the coupling off and uncouples through the car.
#include "vehicle/trailer_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/math/mathf.h"
#include "platform/physics/joints.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

class TrailerTest : public TrackTest {
 protected:
  /// A truck heading +z and its trailer lined up behind it with `gap` metres between the
  /// coupling points.
  void Place(float gap, const Vec3& at = {0, 0.1f, -140}) {
    truck = SpawnCar("templates/vehicles/truck.json", at);
    ASSERT_NE(truck, nullptr);
    const Vec3 hitch = truck->TrailerConnectorPosition->transform().LocalPosition();
    Object* t = SpawnVehicle("templates/vehicles/trailer.json", at);
    ASSERT_NE(t, nullptr);
    trailer = t->GetComponent<TrailerController>();
    ASSERT_NE(trailer, nullptr);
    const Vec3 coupling =
        trailer->TrailerConnectorPosition->transform().Position() - t->transform().Position();
    t->transform().SetPosition(at + Vec3{0, 0, hitch.z - gap - coupling.z});
    truck->OnConnectTrailer.Add([this] { ++connectEvents; });
  }
  float LegHeight() const { return trailer->TrailerSupportObject->transform().LocalPosition().y; }
  float Heading(const Object& o) const { return o.transform().EulerAngles().y; }

  CarController* truck = nullptr;
  TrailerController* trailer = nullptr;
  int connectEvents = 0;
};

TEST_F(TrailerTest, CommandWithoutTrailerInTheZoneDoesNothing) {
  CarController* car = SpawnSedan();
  int events = 0;
  car->OnConnectTrailer.Add([&] { ++events; });
  Seconds(0.5f);
  car->TryConnectDisconnectTrailer();
  EXPECT_EQ(car->ConnectedTrailer(), nullptr);
  EXPECT_EQ(events, 0);
}

TEST_F(TrailerTest, CouplingPullsTheSlackInAndRaisesTheLeg) {
  Place(0.3f);
  Seconds(0.5f);
  ASSERT_TRUE(truck->CanConnectTrailer());
  ASSERT_EQ(truck->NearestTrailer(), trailer);
  const float legDown = LegHeight();

  truck->TryConnectDisconnectTrailer();
  ASSERT_EQ(truck->ConnectedTrailer(), trailer);
  EXPECT_EQ(trailer->ConnectedToCar(), truck);
  EXPECT_EQ(connectEvents, 1);
  ConfigurableJoint* joint = trailer->CouplingJoint();
  ASSERT_NE(joint, nullptr);
  const float gap = joint->LinearLimit().limit;
  EXPECT_NEAR(gap, 0.3f, 0.05f) << "the joint starts as long as the gap";

  // Each step takes 4% of the remaining slack (defaults, 0.02 s steps).
  float expected = gap;
  for (int i = 0; i < 5; ++i) {
    Steps(1);
    expected *= 0.96f;
    EXPECT_NEAR(joint->LinearLimit().limit, expected, 1e-5f) << "step " << i;
  }
  // ... and snaps to 0 below a centimetre.
  const float snapped = RunUntil([&] { return joint->LinearLimit().limit == 0.0f; }, 5.0f);
  EXPECT_GT(snapped, 0.0f);

  // The leg rises at 1 m/s to its raised position.
  Seconds(1.0f);
  EXPECT_NEAR(LegHeight(), trailer->ConnectedSupportPosition.y, 1e-4f);
  EXPECT_GT(LegHeight(), legDown);
}

TEST_F(TrailerTest, SlackSequenceFromHalfAMetre) {
  Place(0.5f);
  Seconds(0.5f);
  truck->TryConnectDisconnectTrailer();
  ConfigurableJoint* joint = trailer->CouplingJoint();
  ASSERT_NE(joint, nullptr);
  // Start the sequence from exactly 0.5 m.
  joint->SetLinearLimit(SoftJointLimit{0.5f, 0, 0});
  Steps(1);
  EXPECT_NEAR(joint->LinearLimit().limit, 0.48f, 1e-6f);
  Steps(1);
  EXPECT_NEAR(joint->LinearLimit().limit, 0.4608f, 1e-6f);
  // The limit never goes below 0.01 except to land on 0.
  float last = joint->LinearLimit().limit;
  for (int i = 0; i < 200 && last > 0; ++i) {
    Steps(1);
    const float now = joint->LinearLimit().limit;
    EXPECT_TRUE(now == 0.0f || now >= 0.0096f) << now;
    if (now == 0.0f) {
      EXPECT_LT(last, 0.01f);
    }
    last = now;
  }
  EXPECT_EQ(last, 0.0f);
}

TEST_F(TrailerTest, TowsThroughANinetyDegreeTurnAndUncouplesOnCommand) {
  Place(0.2f);
  Seconds(0.5f);
  truck->TryConnectDisconnectTrailer();
  ASSERT_NE(trailer->CouplingJoint(), nullptr);
  Seconds(1.0f);
  const float truckStart = Heading(truck->object());
  float peakForce = 0;
  auto step = [&] {
    Steps(1);
    if (ConfigurableJoint* j = trailer->CouplingJoint())
      peakForce = std::fmax(peakForce, j->CurrentForce().Magnitude());
  };
  // Pull away, then a right turn of 90 degrees at about 20 km/h.
  for (int i = 0; i < 250; ++i) {
    control.accel = mathf::Clamp((20.0f - Kmh(*truck)) * 0.1f, 0.0f, 0.6f);
    step();
  }
  control.steer = 0.6f;
  for (int i = 0; i < 1000; ++i) {
    control.accel = mathf::Clamp((20.0f - Kmh(*truck)) * 0.1f, 0.0f, 0.6f);
    const float turned = mathf::DeltaAngle(truckStart, Heading(truck->object()));
    if (turned >= 90.0f) control.steer = 0;
    step();
  }
  const float truckTurn = mathf::DeltaAngle(truckStart, Heading(truck->object()));
  const float trailerTurn = mathf::DeltaAngle(truckStart, Heading(trailer->object()));
  std::printf("turn: truck %.0f deg, trailer %.0f deg, peak coupling force %.0f N, %.0f km/h\n", truckTurn,
              trailerTurn, peakForce, Kmh(*truck));
  ASSERT_NE(trailer->CouplingJoint(), nullptr) << "the coupling held";
  EXPECT_EQ(truck->ConnectedTrailer(), trailer);
  EXPECT_NEAR(truckTurn, 90.0f, 25.0f);
  EXPECT_NEAR(trailerTurn, truckTurn, 20.0f) << "the trailer followed";
  EXPECT_LT(peakForce, trailer->JointConfig.BrakeForce);

  // A second command uncouples: the joint goes in the next step and the leg comes down.
  control = ScriptedControl{};
  control.brake = 1;
  Seconds(3.0f);
  truck->TryConnectDisconnectTrailer();
  EXPECT_EQ(truck->ConnectedTrailer(), nullptr);
  EXPECT_EQ(truck->NearestTrailer(), trailer) << "the trailer in the zone is remembered";
  Steps(1);
  EXPECT_EQ(trailer->CouplingJoint(), nullptr);
  Seconds(1.0f);
  EXPECT_NEAR(LegHeight(), trailer->DisconnectedSupportPosition.y, 1e-4f);
  EXPECT_EQ(connectEvents, 2);
}

TEST_F(TrailerTest, AYankBreaksTheCouplingAndUncouplesThroughTheCar) {
  Place(0.2f);
  Seconds(0.5f);
  truck->TryConnectDisconnectTrailer();
  Seconds(1.5f);
  ASSERT_NE(trailer->CouplingJoint(), nullptr);
  ASSERT_EQ(connectEvents, 1);
  // The truck is kicked forward at 15 m/s: the coupling must stop 650 kg within one step.
  truck->RB()->SetVelocity(truck->transform().Forward() * 15.0f);
  int steps = 0;
  while (truck->ConnectedTrailer() && steps < 10) {
    Steps(1);
    ++steps;
  }
  EXPECT_EQ(truck->ConnectedTrailer(), nullptr) << "the coupling broke";
  EXPECT_LE(steps, 3);
  EXPECT_EQ(trailer->ConnectedToCar(), nullptr);
  EXPECT_EQ(connectEvents, 2) << "uncoupling through the car raises the list once";
  Steps(1);
  EXPECT_EQ(trailer->CouplingJoint(), nullptr);
  EXPECT_NEAR(trailer->SupportTargetPos().y, trailer->DisconnectedSupportPosition.y, 1e-6f)
      << "the leg lowers";
}

}  // namespace
}  // namespace wf::test
