// The random test driver: hits bring its next decisions closer, and a car with it really
// drives around.
#include "vehicle/moto_random.h"

#include <gtest/gtest.h>

#include "platform/math/mathf.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/bike_balance.h"
#include "vehicle/car_track_fixture.h"

namespace wf::test {
namespace {

class MotoRandomTest : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    car = SpawnSedan({95, 0.1f, 40});
    ASSERT_NE(car, nullptr);
    driver = car->object().AddComponent<MotoRandom>();
  }
  static Collision HitWithNormal(const Vec3& n) {
    Collision c;
    ContactPoint p;
    p.normal = n;
    c.contacts.push_back(p);
    return c;
  }
  CarController* car = nullptr;
  MotoRandom* driver = nullptr;
};

TEST_F(MotoRandomTest, HitsBringTheNextDecisionsCloser) {
  struct Case {
    Vec3 normal;
    float steerEarlier, throttleEarlier;
  };
  const Case cases[] = {
      {{1, 0, 0}, 1.0f, 0.0f},        // from the side: steer sooner by half the interval
      {{0, 0, -1}, 0.0f, 2.5f},       // from the front: throttle decision sooner
      {{0.6f, 0, 0.8f}, 0.0f, 0.0f},  // d exactly 0.8: neither
      {{0.8f, 0, 0.6f}, 0.0f, 0.0f},  // 0.6: neither
  };
  for (const Case& c : cases) {
    driver->m_nextSteerTime = 3.0f;
    driver->m_nextThrottleTime = 4.0f;
    driver->OnCollisionEnter(HitWithNormal(c.normal));
    EXPECT_FLOAT_EQ(driver->m_nextSteerTime, 3.0f - c.steerEarlier) << c.normal.x;
    EXPECT_FLOAT_EQ(driver->m_nextThrottleTime, 4.0f - c.throttleEarlier) << c.normal.x;
  }
  // A contact without points and a disabled driver change nothing.
  driver->m_nextSteerTime = 3.0f;
  driver->OnCollisionEnter(Collision{});
  driver->SetEnabled(false);
  driver->OnCollisionEnter(HitWithNormal({1, 0, 0}));
  EXPECT_FLOAT_EQ(driver->m_nextSteerTime, 3.0f);
}

TEST_F(MotoRandomTest, DrivesTheCarAroundAsItsControlSource) {
  EXPECT_EQ(car->CarControl(), driver);
  const Vec3 start = car->transform().Position();
  float travelled = 0, top = 0;
  Vec3 last = start;
  int gearsSeen = 0;
  int lastGear = car->CurrentGear();
  for (int i = 0; i < 1500; ++i) {
    Steps(1);
    const Vec3 p = car->transform().Position();
    travelled += Vec3::Distance(p, last);
    last = p;
    top = std::fmax(top, car->CurrentSpeed());
    if (car->CurrentGear() != lastGear) ++gearsSeen;
    lastGear = car->CurrentGear();
    EXPECT_LE(std::fabs(driver->CurrentSteer()), 1.0f);
  }
  EXPECT_GT(travelled, 20.0f);
  EXPECT_GT(top, 2.0f);
  EXPECT_GT(gearsSeen, 0);
}

// A bike steers its front wheel itself, from a steering input; with a rider's controls in
// charge (here holding a steady pace and no steering) the random driver hands it its steering
// rather than writing a steering angle on the car that the bike overwrites.
TEST_F(TrackTest, RandomDriverSteersABikeWhoseControlsAreTakenOver) {
  CarController* bike = SpawnCar("templates/vehicles/bike.json", {95, 0.1f, 40});
  ASSERT_NE(bike, nullptr);
  BikeBalance* balance = bike->GetComponent<BikeBalance>();
  ASSERT_NE(balance, nullptr);
  MotoRandom* driver = bike->object().AddComponent<MotoRandom>();
  bike->SetCarControl(&control);
  float turned = 0, widestLock = 0;
  int followed = 0, steered = 0;
  for (int i = 0; i < 750; ++i) {
    control.accel = mathf::Clamp((15.0f - Kmh(*bike)) * 0.2f, 0.0f, 1.0f);
    Steps(1);
    turned += std::fabs(bike->RB()->AngularVelocity().y) * kDt * 57.29578f;
    widestLock = std::fmax(widestLock, std::fabs(balance->SteerAngle()));
    if (std::fabs(driver->CurrentSteer()) > 0.2f) {
      ++steered;
      if (balance->SteerAngle() * driver->CurrentSteer() > 0.0f) ++followed;
    }
  }
  ASSERT_GT(steered, 50) << "the driver chose some turns";
  EXPECT_GT(followed, steered * 9 / 10) << "the front wheel turns the way the driver steers";
  EXPECT_GT(widestLock, 3.0f);
  EXPECT_GT(turned, 90.0f) << "the bike turned about";
  EXPECT_FALSE(balance->HasFallen());
}

}  // namespace
}  // namespace wf::test
