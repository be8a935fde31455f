// The player's own car in the shipped showroom: it is on show after the built-in line-up under
// its folder name, the body and rim colours paint its paint slots, and the level it is taken
// to spawns it in those colours.
#include <gtest/gtest.h>

#include "core/user_car_list.h"
#include "frontend/frontend_fixture.h"
#include "frontend/viewer.h"
#include "platform/render/material.h"
#include "platform/scene/asset_store.h"
#include "platform/store/prefs_store.h"
#include "session/game_controller.h"
#include "session/user_cars.h"
#include "support/sample_user_car.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

class UserCarShowroom : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    WriteSampleCar(cars.Path() + "/sample");
    ASSERT_EQ(LoadUserCars(*engine, cars.Path()), 1);
  }
  TempDir cars;
};

TEST_F(UserCarShowroom, ShownLastUnderItsFolderNamePaintedAndDrivenInItsColour) {
  RecordLoads();
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(2);
  Viewer* showroom = Find("Showroom")->GetComponent<Viewer>();
  ASSERT_NE(showroom, nullptr);
  const int builtIn = static_cast<int>(showroom->objects.size()) - 1;
  ASSERT_GE(builtIn, 1);
  Click("Canvas/Previous");  // from the first vehicle round to the last
  EXPECT_EQ(showroom->activeObjectName, "sample");
  EXPECT_EQ(showroom->activeObjectIdx, builtIn);
  ASSERT_TRUE(Find("Lineup/sample"));
  EXPECT_TRUE(Find("Lineup/sample")->ActiveSelf());

  Frames(1);
  Click("Canvas/BodyToggle");
  Frames(1);
  ASSERT_TRUE(Find("Canvas/BodyPicker")->ActiveSelf()) << "the body colours open";
  Click("Canvas/BodyPicker/Color3");  // red
  const std::shared_ptr<Material> paint = UserCarList(*engine)[0].paint.at(0);
  EXPECT_EQ(paint->color, Color(1, 0, 0, 1));
  EXPECT_EQ(engine->Assets().Load<Material>("usercars/sample/material/Paint"), paint)
      << "the slot the body draws with";
  // The rim colour paints the rim slot its car.json names, and the body keeps its colour.
  Click("Canvas/RimsToggle");
  Frames(1);
  ASSERT_TRUE(Find("Canvas/RimsPicker")->ActiveSelf()) << "the rim colours open";
  Click("Canvas/RimsPicker/Color4");  // black
  ASSERT_EQ(UserCarList(*engine)[0].rims.size(), 1u);
  const std::shared_ptr<Material> rims = UserCarList(*engine)[0].rims[0];
  EXPECT_EQ(rims, engine->Assets().Load<Material>("usercars/sample/material/Rim")) << "the wheels' rim";
  EXPECT_EQ(rims->color, Color(0, 0, 0, 1));
  EXPECT_EQ(paint->color, Color(1, 0, 0, 1));

  Click("Canvas/Start");
  Frames(1);
  Click("Canvas/Levels/Level3");                // a level past the test tracks: the sedan's third
  paint->color = rims->color = Color::White();  // the level's own repaint must bring the colours back
  for (int i = 0; i < 60 && engine->Scenes().ActiveScene().Name() != "city"; ++i) Frames(1);
  ASSERT_EQ(engine->Scenes().ActiveScene().Name(), "city");
  Frames(1);
  GameController* gc = GameController::Instance();
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->PlayerCar);
  EXPECT_EQ(gc->PlayerCar->object().Name(), "sample");
  EXPECT_EQ(engine->Prefs().GetInt("car_selected", -1), builtIn);
  EXPECT_EQ(paint->color, Color(1, 0, 0, 1));
  EXPECT_EQ(rims->color, Color(0, 0, 0, 1));
}

}  // namespace
}  // namespace wf::test
