// In a dark level the player's car drives with its headlamps on: the first car, the fresh copy
// a reset makes, and not again once the player has switched them off.
#include <gtest/gtest.h>

#include "lights/car_lighting.h"
#include "lights/light_object.h"
#include "platform/scene/scene_manager.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

bool HeadlampsOn(CarController& car) {
  CarLighting* lighting = car.GetComponent<CarLighting>();
  if (!lighting || lighting->MainLights.empty()) return false;
  for (const Ref<LightObject>& lamp : lighting->MainLights)
    if (!lamp || !lamp->LightIsOn()) return false;
  return true;
}

TEST(HeadlampsAfterDarkTest, EachCarThePlayerTakesOverStartsWithItsHeadlampsOn) {
  TempDir prefs;
  EngineSetup setup;
  setup.fixedDelta = 0.02f;
  auto engine = MakeTestEngine(prefs, setup);
  const int night = engine->Scenes().BuildIndexOf("test_track_night");
  ASSERT_GE(night, 0);
  ASSERT_NE(engine->Scenes().LoadSceneNow(night), nullptr);
  for (int i = 0; i < 3; ++i) engine->RunFrame(0.02f);
  GameController* game = GameController::Instance();
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(game->PlayerCar);
  EXPECT_TRUE(HeadlampsOn(*game->PlayerCar)) << "the first car";

  Ref<CarController> first = game->PlayerCar;
  game->TryResetCar();
  for (int i = 0; i < 3; ++i) engine->RunFrame(0.02f);
  ASSERT_TRUE(game->PlayerCar);
  ASSERT_NE(game->PlayerCar.Get(), first.Get());
  EXPECT_TRUE(HeadlampsOn(*game->PlayerCar)) << "the copy a reset makes";

  game->PlayerCar->GetComponent<CarLighting>()->SwitchMainLights();
  for (int i = 0; i < 3; ++i) engine->RunFrame(0.02f);
  EXPECT_FALSE(HeadlampsOn(*game->PlayerCar)) << "the player's choice stays";
}

}  // namespace
}  // namespace wf::test
