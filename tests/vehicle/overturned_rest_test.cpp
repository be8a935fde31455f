// A vehicle left on its roof or on its side, its pedals released, comes to rest within a few
// seconds: nothing (a wheel's suspension reaching the ground past the body, a contact fighting
// a collider) may keep feeding it energy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/physics/rigid_body.h"
#include "vehicle/car_track_fixture.h"

namespace wf::test {
namespace {

struct Overturn {
  const char* path;
  /// Roll of the vehicle as it is put down, degrees (180 on its roof, 90 on its side).
  float roll;
};

class OverturnedRestTest : public TrackTest, public ::testing::WithParamInterface<Overturn> {};

TEST_P(OverturnedRestTest, ComesToRestWithinAFewSeconds) {
  const Overturn& c = GetParam();
  CarController* car = SpawnCar(c.path, {0, 0.1f, -175});
  ASSERT_NE(car, nullptr) << c.path;
  RigidBody* rb = car->RB();
  ASSERT_NE(rb, nullptr);
  // Turned over and put down with its lowest corner 20 cm above the ground.
  const Quat turned = Quat::Euler(0, 0, c.roll);
  const Bounds& box = car->Bounds();
  float lowest = 1e9f;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner(i & 1 ? box.Max().x : box.Min().x, i & 2 ? box.Max().y : box.Min().y,
                      i & 4 ? box.Max().z : box.Min().z);
    lowest = std::fmin(lowest, (turned * corner).y);
  }
  rb->SetPosition({0, 0.2f - lowest, -175});
  rb->SetRotation(turned);
  // Inputs released, the hand brake on (a vehicle that rolls back onto its wheels stays put).
  control.accel = 0;
  control.handBrake = true;
  Seconds(4.0f);
  // From here on it lies still: no hops, no creeping, no spin.
  float highest = -1e9f, low = 1e9f, fastest = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    const float y = rb->Position().y;
    highest = std::fmax(highest, y);
    low = std::fmin(low, y);
    fastest = std::fmax(fastest, rb->Velocity().Magnitude() + rb->AngularVelocity().Magnitude());
  }
  std::printf("%s rolled %.0f: height %.2f..%.2f m, fastest %.3f\n", c.path, c.roll, low, highest, fastest);
  EXPECT_LT(highest - low, 0.05f) << c.path << " still bounces";
  EXPECT_LT(fastest, 0.3f) << c.path << " still moves";
}

INSTANTIATE_TEST_SUITE_P(Vehicles, OverturnedRestTest,
                         ::testing::Values(Overturn{"templates/vehicles/tractor.json", 180},
                                           Overturn{"templates/vehicles/tractor.json", 90},
                                           Overturn{"templates/vehicles/tractor.json", -90},
                                           Overturn{"templates/vehicles/sedan.json", 180},
                                           Overturn{"templates/vehicles/truck.json", 90},
                                           Overturn{"templates/vehicles/bulldozer.json", 180},
                                           Overturn{"templates/vehicles/bike.json", 90}),
                         [](const ::testing::TestParamInfo<Overturn>& i) {
                           std::string n = i.param.path;
                           n = n.substr(n.rfind('/') + 1);
                           n = n.substr(0, n.find('.'));
                           return n + (i.param.roll > 135 ? "_roof"
                                       : i.param.roll > 0 ? "_left_side"
                                                          : "_right_side");
                         });

}  // namespace
}  // namespace wf::test
