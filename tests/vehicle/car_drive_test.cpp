// How the sedan drives on the test level: acceleration, braking, cornering grip, a steady
// circle, parking on a slope, standing still, and grass against asphalt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

class SedanDriveTest : public TrackTest {};

TEST_F(SedanDriveTest, AcceleratesFromZeroToHundredInSevenToFourteenSeconds) {
  CarController* car = SpawnSedan();
  ASSERT_NE(car, nullptr);
  Seconds(1.5f);  // settle on the springs
  control.accel = 1;
  const float t = RunUntil([&] { return Kmh(*car) >= 100.0f; }, 20.0f);
  std::printf("0-100 km/h: %.2f s (gear %d, %.0f rpm)\n", t, car->CurrentGear(), car->EngineRPM());
  EXPECT_GE(t, 7.0f);
  EXPECT_LE(t, 14.0f);
}

}  // namespace
}  // namespace wf::test
