// The whole trip as a player makes it with the shipped scenes: the showroom, a car picked
// and painted, a level chosen, the loader, the level with that car in its colours, and
// Escape back to the showroom.
#include <gtest/gtest.h>

#include "frontend/frontend_fixture.h"
#include "frontend/load_level.h"
#include "frontend/viewer.h"
#include "platform/render/material.h"
#include "platform/scene/asset_store.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "session/derby_match.h"
#include "session/game_controller.h"
#include "vehicle/car_controller.h"

namespace wf::test {
namespace {

class ShowroomFlow : public FrontendTest {
 protected:
  Color Colour(const std::string& path) { return engine->Assets().Load<Material>(path)->color; }
  /// Runs frames until the named scene is the active one, at most `limit` frames.
  bool RunUntilScene(const std::string& name, int limit = 30) {
    for (int i = 0; i < limit; ++i) {
      if (engine->Scenes().ActiveScene().Name() == name) return true;
      Frames(1);
      seen.push_back(engine->Scenes().ActiveScene().Name());
    }
    return engine->Scenes().ActiveScene().Name() == name;
  }
  std::vector<std::string> seen;
};

TEST_F(ShowroomFlow, PickPaintAndDriveTheTruckThenEscapeBack) {
  // The truck's level buttons lead past the two test tracks: index 4 is a test track here.
  engine->Scenes().SetBuildList({"scenes/showroom.json", "scenes/loader.json", "scenes/test_track.json",
                                 "scenes/test_track_night.json", "scenes/test_track.json"});
  RecordLoads();
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(2);
  Viewer* showroom = Find("Showroom")->GetComponent<Viewer>();
  ASSERT_NE(showroom, nullptr);
  EXPECT_EQ(showroom->activeObjectName, "Sedan");

  Click("Canvas/Next");
  EXPECT_EQ(showroom->activeObjectName, "Truck");
  EXPECT_FALSE(Find("Lineup/Sedan")->ActiveSelf());
  Click("Canvas/BodyToggle");
  Click("Canvas/RimsToggle");
  Frames(1);                          // the pickers are laid out once shown
  Click("Canvas/BodyPicker/Color3");  // red
  Click("Canvas/RimsPicker/Color2");  // yellow
  EXPECT_EQ(Colour("materials/vehicles/paint/truck_body_1.json"), Color(1, 0, 0, 1));
  Click("Canvas/Start");
  Frames(1);
  ASSERT_TRUE(Find("Canvas/Levels")->ActiveSelf());
  Click("Canvas/Levels/Level1");
  EXPECT_EQ(LoadLevel::levelIndex(*engine), 4);  // the truck's first level

  ASSERT_TRUE(RunUntilScene("loader"));
  // The shared paint is reset while loading: the level's own repaint must bring it back.
  for (int i = 0; i < 3; ++i)
    engine->Assets()
        .Load<Material>("materials/vehicles/paint/truck_body_" + std::to_string(i) + ".json")
        ->color = Color::White();
  ASSERT_TRUE(RunUntilScene("test_track"));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "loader"), seen.end()) << "the loader scene was never shown";
  Frames(1);

  GameController* gc = GameController::Instance();
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->PlayerCar);
  EXPECT_NE(gc->PlayerCar->object().Name().find("Truck"), std::string::npos);
  EXPECT_EQ(engine->Prefs().GetInt("car_selected", -1), 1);
  EXPECT_EQ(engine->Prefs().GetInt("car", -1), 3);
  EXPECT_EQ(engine->Prefs().GetInt("rim", -1), 2);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Colour("materials/vehicles/paint/truck_body_" + std::to_string(i) + ".json"),
              Color(1, 0, 0, 1));
  EXPECT_EQ(Colour("materials/vehicles/paint/truck_rim.json"), *Viewer::ColorOf(2));

  Key("escape", true);
  ASSERT_TRUE(RunUntilScene("showroom", 5));
  Key("escape", false);
  Frames(1);
  EXPECT_FLOAT_EQ(engine->GetTime().TimeScale(), 1.0f);
  EXPECT_EQ(loads, (std::vector<std::string>{"showroom", "loader", "test_track", "showroom"}));
}

// Stepping through the line-up: the caption reads each vehicle's authored name, never its
// object's, and the paint toggles answer only on the vehicles that can be painted (an open
// picker closes when a vehicle that cannot be painted comes up).
TEST_F(ShowroomFlow, CaptionsNameTheVehiclesAndPaintIsOfferedOnlyWhereItWorks) {
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(2);
  Viewer* showroom = Find("Showroom")->GetComponent<Viewer>();
  ASSERT_NE(showroom, nullptr);
  Text* caption = Find("Canvas/CarName")->GetComponent<Text>();
  ASSERT_NE(caption, nullptr);
  struct Shown {
    const char* object;
    const char* caption;
    bool paintable;
  } const lineup[] = {
      {"Sedan", "Sedan", false},          {"Truck", "Pickup Truck", true},
      {"Sport", "Sports Car", false},     {"DriftCoupe", "Drift Coupe", true},
      {"Tractor", "Farm Tractor", false}, {"Bulldozer", "Bulldozer", false},
      {"Motorbike1", "Motorbike", false},
  };
  for (size_t i = 0; i < std::size(lineup); ++i) {
    const Shown& v = lineup[i];
    if (i > 0) Click("Canvas/Next");
    Frames(1);
    ASSERT_EQ(showroom->activeObjectName, v.object);
    EXPECT_EQ(caption->GetText(), v.caption) << v.object;
    EXPECT_EQ(Find("Canvas/BodyToggle")->GetComponent<Button>()->Interactable, v.paintable) << v.object;
    EXPECT_EQ(Find("Canvas/RimsToggle")->GetComponent<Button>()->Interactable, v.paintable) << v.object;
    EXPECT_EQ(Find("Canvas/BodyToggle/Caption")->GetComponent<Text>()->GetColor().a < 0.5f, !v.paintable)
        << v.object << ": the caption fades with its toggle";
    Click("Canvas/BodyToggle");
    Frames(1);
    EXPECT_EQ(Find("Canvas/BodyPicker")->ActiveSelf(), v.paintable) << v.object << ": the body picker";
    if (v.paintable) Click("Canvas/BodyToggle");  // closed again for the next vehicle
    Frames(1);
  }
  // Open on a paintable one, then step on to one that is not: the picker closes.
  Click("Canvas/Next");  // wraps round to the sedan
  Click("Canvas/Next");  // the truck
  Frames(1);
  Click("Canvas/RimsToggle");
  Frames(1);
  ASSERT_TRUE(Find("Canvas/RimsPicker")->ActiveSelf());
  Click("Canvas/Next");  // the sports car
  Frames(1);
  EXPECT_FALSE(Find("Canvas/RimsPicker")->ActiveSelf());
}

// The level list's derby: the arena loads with ten opponents on the floor and the match
// running; a plain level chosen afterwards is a plain drive again.
TEST_F(ShowroomFlow, TheLevelListStartsADerbyInTheArena) {
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(2);
  Click("Canvas/Start");
  Frames(1);
  Click("Canvas/Levels/Derby");
  ASSERT_TRUE(RunUntilScene("arena", 60));
  Frames(3);
  DerbyMatch* match = DerbyMatch::Instance();
  ASSERT_NE(match, nullptr);
  EXPECT_TRUE(match->Running());
  EXPECT_EQ(match->Entrants().size(), static_cast<size_t>(Viewer::kDerbyOpponents + 1));

  Key("escape", true);
  ASSERT_TRUE(RunUntilScene("showroom", 5));
  Key("escape", false);
  Frames(2);
  Click("Canvas/Start");
  Frames(1);
  Click("Canvas/Levels/Level1");
  EXPECT_EQ(DerbyMatch::Options(*engine).opponents, 0);
}

}  // namespace
}  // namespace wf::test
