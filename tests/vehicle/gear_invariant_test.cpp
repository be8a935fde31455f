#include <gtest/gtest.h>

#include <string>

#include "platform/log/assert.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf {
namespace {

struct AssertHit {
  std::string message;
};
void Throw(const char*, const char*, int, const std::string& message) { throw AssertHit{message}; }

class GearInvariantTest : public test::EngineTest {};

// Reverse, neutral and every forward gear read their ratio from the table; a gear past it is a
// bug in the shifting code and must stop there, not read past the table.
TEST_F(GearInvariantTest, EveryGearReadsItsRatioAndOneBeyondTheTableIsCaught) {
  Object* o = CreateObject("Car");
  o->SetActive(false);
  auto* car = o->AddComponent<CarController>();
  car->Gearbox.GearsRatio = {3.5f, 2.2f, 1.5f};
  car->Gearbox.MainRatio = 2.0f;
  car->Gearbox.ReversGearRatio = 3.0f;
  o->SetActive(true);
  ASSERT_EQ(car->TopGear(), 3);
  const float expected[] = {-6.0f, 0.0f, 7.0f, 4.4f, 3.0f};
  for (int gear = -1; gear <= car->TopGear(); ++gear) {
    car->SetCurrentGear(gear);
    EXPECT_FLOAT_EQ(car->CurrentGearRatio(), expected[gear + 1]) << "gear " << gear;
  }
  const AssertHandler previous = SetAssertHandler(&Throw);
  for (int gear : {car->TopGear() + 1, -2}) {
    car->SetCurrentGear(gear);
    try {
      (void)car->CurrentGearRatio();
      ADD_FAILURE() << "gear " << gear << " read a ratio";
    } catch (const AssertHit& hit) {
      EXPECT_NE(hit.message.find("outside a gear table of 5 entries"), std::string::npos) << hit.message;
    }
  }
  SetAssertHandler(previous);
}

}  // namespace
}  // namespace wf
