// The showroom component: the line-up, the spot light, painting, the pickers, the level
// buttons, the frame-rate rule and, in a level, the repaint of the player's car.
#include "frontend/viewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "camera/player_fixture.h"
#include "frontend/frontend_fixture.h"
#include "frontend/load_level.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/quality_settings.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/graphic.h"
#include "session/game_controller.h"

namespace wf::test {
namespace {

/// A showroom made in code: a line-up of plain vehicles with a body each, eight body and two
/// rim materials, the spot light, the pickers with captions and the level panel.
class ViewerTest : public FrontendTest {
 protected:
  // The order of `names` becomes the line-up index, and repeated names are allowed. The returned
  // pointer belongs to the scene, so it is no longer valid after TearDown.
  Viewer* MakeShowroom(const std::vector<std::string>& names, bool isGame = false) {
    // Built inactive, so the component wakes with its fields set, as from a scene file.
    Object* root = CreateObject("Showroom");
    root->SetActive(false);
    Viewer* v = root->AddComponent<Viewer>();
    v->isGame = isGame;
    // New materials count as white in Painted, so any other colour later shows that the viewer
    // wrote to it. Eight and two are enough for both painted sets: bodies 0 to 4 with rim 0, and
    // bodies 5 to 7 with rim 1.
    for (int i = 0; i < 8; ++i) v->car_materials.push_back(std::make_shared<Material>());
    for (int i = 0; i < 2; ++i) v->car_rims_materials.push_back(std::make_shared<Material>());
    Object* lineup = CreateObject("Lineup");
    for (const std::string& n : names) {
      Object* car = CreateObject(n, lineup);
      // The body sits on a child object named Body, which is where the first test looks it up to
      // check that it became kinematic.
      CreateObject("Body", car)->AddComponent<RigidBody>()->SetUseGravity(false);
      // Every vehicle starts hidden, so one that is active later was shown by the viewer.
      car->SetActive(false);
    }
    v->lineup = lineup;
    Object* spot = CreateObject("Spot");
    v->lightSpot = spot->AddComponent<Light>();
    v->lightSpot->type = LightType::Spot;
    // The light tests count from this closed state: 11 degrees and intensity 1 are also what a
    // change of vehicle must restore.
    v->lightSpot->spotAngle = 11;
    v->lightSpot->intensity = 1;
    v->colorChassis = CreateObject("BodyPicker");
    v->colorWheels = CreateObject("RimsPicker");
    v->colorChassisText = CreateObject("BodyCaption")->AddComponent<Text>();
    v->colorWheelsText = CreateObject("RimsCaption")->AddComponent<Text>();
    v->levels = CreateObject("Levels");
    v->levels->SetActive(false);
    v->paintHint = CreateObject("PaintHint");
    // This has to stay last: waking the root earlier would run the component before its line-up,
    // light and pickers are set.
    root->SetActive(true);
    return v;
  }
  static std::vector<int> Bytes(const Color& c) {
    // Rounding to the nearest byte lets colours be compared as whole numbers, so a channel stored
    // as 235/255 reads 235 despite float error.
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255)), static_cast<int>(std::lround(c.a * 255))};
  }
  /// Which of the vehicle's materials differ from white.
  static std::string Painted(const std::vector<AssetRef<Material>>& list) {
    std::string s;
    // One character per material in list order, so ".x" means that only the second was painted.
    // Painting a material white cannot be told from leaving it alone.
    for (const auto& m : list) s += m->color == Color::White() ? '.' : 'x';
    return s;
  }
};

TEST_F(ViewerTest, ShowroomShowsTheFirstVehicleHeldStillAndRestoresTheGameSpeed) {
  // Slowed before the showroom exists, so the scale of 1 expected below can only come from the
  // viewer.
  engine->GetTime().SetTimeScale(0.1f);
  Viewer* v = MakeShowroom({"Sedan", "Truck", "DriftCoupe"});
  Frames(1);
  EXPECT_EQ(v->activeObjectIdx, 0);
  EXPECT_EQ(v->activeObjectName, "Sedan");
  EXPECT_FLOAT_EQ(v->Size(), v->cameraDistance);
  EXPECT_FLOAT_EQ(engine->GetTime().TimeScale(), 1.0f);
  ASSERT_EQ(v->objects.size(), 3u);
  EXPECT_TRUE(v->objects[0]->ActiveSelf());
  EXPECT_FALSE(v->objects[1]->ActiveSelf());
  EXPECT_FALSE(v->objects[2]->ActiveSelf());
  // Hidden vehicles are checked too, so all of them must be held still and not just the one on
  // show.
  for (const Ref<Object>& o : v->objects)
    EXPECT_TRUE(o->transform().Find("Body")->object().GetComponent<RigidBody>()->IsKinematic()) << o->Name();
  // The sedan keeps its paint, and says so; the truck and the drift car can be painted.
  EXPECT_TRUE(v->paintHint->ActiveSelf());
  // The first step reaches the truck and the second the drift car; the hint must be hidden for
  // both.
  v->Next();
  EXPECT_FALSE(v->paintHint->ActiveSelf());
  v->Next();
  EXPECT_FALSE(v->paintHint->ActiveSelf());
}

TEST_F(ViewerTest, NextAndPreviousWrapAroundAndCloseTheLight) {
  struct Case {
    int from;
    bool next;
    int to;
  };
  // With three vehicles the last index is 2, so previous from 0 gives 2 and next from 2 gives 0.
  // The other two rows are plain steps without a wrap.
  const Case cases[] = {{0, false, 2}, {2, true, 0}, {0, true, 1}, {2, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " previous"));
    // The framework has already run SetUp once, so each case ends that engine and starts a fresh
    // one. The framework's own TearDown then matches the last SetUp made here.
    TearDown();
    SetUp();
    Viewer* v = MakeShowroom({"Sedan", "Truck", "DriftCoupe"});
    Frames(1);
    while (v->activeObjectIdx != c.from) v->Next();
    // The cone opens 2 degrees a frame, so going from 11 to 75 takes 32 frames and 40 leaves some
    // to spare.
    Frames(40);  // the light is fully open
    c.next ? v->Next() : v->Previous();
    EXPECT_EQ(v->activeObjectIdx, c.to);
    EXPECT_EQ(v->activeObjectName, v->objects[static_cast<size_t>(c.to)]->Name());
    for (size_t i = 0; i < v->objects.size(); ++i)
      EXPECT_EQ(v->objects[i]->ActiveSelf(), static_cast<int>(i) == c.to) << i;
    // No frame runs between the step and this check, so Next or Previous must close the light
    // itself. One frame later the cone would already be back at 13.
    EXPECT_FLOAT_EQ(v->lightSpot->spotAngle, 11.0f);
    EXPECT_FLOAT_EQ(v->lightSpot->intensity, 1.0f);
  }
}

TEST_F(ViewerTest, SpotLightOpensByOneStepPerFrameUpToItsFullCone) {
  Viewer* v = MakeShowroom({"Sedan"});
  Frames(1);
  EXPECT_FLOAT_EQ(v->lightSpot->spotAngle, 13.0f);
  EXPECT_NEAR(v->lightSpot->intensity, 1.2f, 1e-5f);
  // Five frames in all: 11 + 5 * 2 = 21.
  Frames(4);
  EXPECT_FLOAT_EQ(v->lightSpot->spotAngle, 21.0f);
  // Without a limit, 65 frames would reach 141 degrees; the cone has to stop at 75.
  Frames(60);
  EXPECT_FLOAT_EQ(v->lightSpot->spotAngle, 75.0f);
  EXPECT_NEAR(v->lightSpot->intensity, 3.0f, 1e-4f);
  // A vehicle hidden from outside is shown again by the next frame.
  v->objects[0]->SetActive(false);
  Frames(1);
  EXPECT_TRUE(v->objects[0]->ActiveSelf());
}

TEST_F(ViewerTest, PaintsTheMaterialsOfTheShownVehicleAndStoresTheChoice) {
  struct Case {
    const char* vehicle;
    int index;
    const char* body;  // x: painted
    const char* rims;
  };
  // DriftTruck matches both painted names and gets the truck's set here, bodies 5 to 7 and rim 1.
  // Sedan is never painted, and the colour indexes 6 and -1 lie outside the table, so they leave
  // even a truck white.
  const Case cases[] = {
      {"Truck", 5, ".....xxx", ".x"},      {"DriftCoupe", 0, "xxxxx...", "x."},
      {"DriftTruck", 3, ".....xxx", ".x"}, {"Sedan", 1, "........", ".."},
      {"Truck", 6, "........", ".."},      {"Truck", -1, "........", ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vehicle) + " colour " + std::to_string(c.index));
    TearDown();
    SetUp();
    Viewer* v = MakeShowroom({c.vehicle});
    Frames(1);
    v->carColor(c.index);
    v->carRimColor(c.index);
    EXPECT_EQ(Painted(v->car_materials), c.body);
    EXPECT_EQ(Painted(v->car_rims_materials), c.rims);
    // The choice is stored even when nothing was painted, as with the sedan or index 6. The
    // default of -100 is no index used here, so a key that was never written cannot pass for a
    // stored -1.
    EXPECT_EQ(engine->Prefs().GetInt("car", -100), c.index);
    EXPECT_EQ(engine->Prefs().GetInt("rim", -100), c.index);
  }
}

TEST_F(ViewerTest, ColourIndexesGiveTheTableColours) {
  const std::vector<std::vector<int>> expected = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 235, 4, 255},
                                                  {255, 0, 0, 255}, {0, 0, 0, 255},   {185, 134, 0, 255}};
  // Indexes 0 to 5 are the whole table; the result is empty on either side of it, so callers must
  // test it before dereferencing.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Bytes(*Viewer::ColorOf(i)), expected[static_cast<size_t>(i)]) << i;
  EXPECT_FALSE(Viewer::ColorOf(6));
  EXPECT_FALSE(Viewer::ColorOf(-1));
}

TEST_F(ViewerTest, NameTablesForSingleMaterialsAndColouring) {
  Viewer* v = MakeShowroom({"Sedan"});
  // The single-material lookup reaches body index 17 and rim index 9, so the lists must grow to 18
  // and 10 entries before those names are asked for.
  for (int i = 0; i < 10; ++i) v->car_materials.push_back(std::make_shared<Material>());      // 18 in all
  for (int i = 0; i < 8; ++i) v->car_rims_materials.push_back(std::make_shared<Material>());  // 10
  auto body = [&](int i) { return v->car_materials[static_cast<size_t>(i)].get(); };
  auto rim = [&](int i) { return v->car_rims_materials[static_cast<size_t>(i)].get(); };
  EXPECT_EQ(v->GetMaterialForCar("Sedan_Sport"), body(0));  // first match wins
  EXPECT_EQ(v->GetMaterialForCar("Bulldozer"), body(17));
  // A truck has no single material, so this lookup gives null; its paint goes through the array
  // lookups instead.
  EXPECT_EQ(v->GetMaterialForCar("Truck"), nullptr);
  EXPECT_EQ(v->GetMaterialForCarRim("Car_6"), rim(5));
  EXPECT_EQ(v->GetMaterialForCarRim("xbike"), rim(9));
  EXPECT_EQ(v->GetMaterialForCarRim("Bulldozer"), nullptr);
  EXPECT_EQ(v->GetMaterialForCarArr("DriftTruck").size(), 5u);  // the array lookup tests Drift first
  // The rim lookup gives the truck's rim for the same name for which the body lookup gave the five
  // drift materials, so the two must not be assumed to agree.
  EXPECT_EQ(v->GetMaterialForRimArr("DriftTruck"), std::vector<Material*>{rim(1)});
  EXPECT_TRUE(Viewer::CanColor("KX86_Drift"));
  EXPECT_TRUE(Viewer::CanColor("Motorbike"));
  // CanColor does not tell whether carColor will paint: DriftCoupe gives false here, yet carColor
  // paints its five bodies.
  EXPECT_FALSE(Viewer::CanColor("DriftCoupe"));
}

TEST_F(ViewerTest, PickerTogglesShowTheirStateInTheCaptionOutline) {
  Viewer* v = MakeShowroom({"Truck"});
  // The body picker starts open and the rims picker closed, so the toggles are tried in both
  // directions. The outline is green while a picker is closed and white while it is open.
  v->colorWheels->SetActive(false);
  Frames(1);
  v->toggleColorChassis();
  EXPECT_FALSE(v->colorChassis->ActiveSelf());
  EXPECT_EQ(v->colorChassisText->OutlineColor(), Color(0, 1, 0, 1));
  v->toggleColorChassis();
  EXPECT_TRUE(v->colorChassis->ActiveSelf());
  EXPECT_EQ(v->colorChassisText->OutlineColor(), Color::White());
  v->toggleColorWheels();
  EXPECT_TRUE(v->colorWheels->ActiveSelf());
  EXPECT_EQ(v->colorWheelsText->OutlineColor(), Color::White());
}

TEST_F(ViewerTest, StartStoresTheVehicleAndTogglesTheLevelPanel) {
  Viewer* v = MakeShowroom({"Sedan", "Truck"});
  Frames(1);
  // Moving off the first vehicle makes the stored value 1, which neither the default of -1 nor an
  // untouched index of 0 could give.
  v->Next();
  v->StartGG();
  EXPECT_EQ(engine->Prefs().GetInt("car_selected", -1), 1);
  EXPECT_TRUE(v->levels->ActiveSelf());
  v->StartGG();
  EXPECT_FALSE(v->levels->ActiveSelf());
}

TEST_F(ViewerTest, LevelTableByVehicleAndButton) {
  // LevelTarget returns this third argument when a vehicle has no level for the button, so 77 in
  // the expected column means no entry.
  constexpr int kNone = 77;  // the previous choice
  struct Case {
    int vehicle, button, expected;
  };
  // The table is no simple sum of vehicle and button: vehicle 0 gives button + 1, while vehicle 1
  // gives 4, 5, 4, 5, 6 for its five buttons. Buttons 0 and 6 have no entry for vehicle 0, and
  // vehicle 17 has none for button 3.
  const Case cases[] = {
      {0, 1, 2},      {0, 5, 6},      {3, 3, 4},     {1, 1, 4},     {1, 2, 5},  {1, 3, 4},
      {1, 4, 5},      {1, 5, 6},      {7, 3, 38},    {8, 3, 42},    {8, 4, 42}, {8, 5, 43},
      {9, 5, 36},     {14, 3, 9},     {16, 4, 55},   {17, 1, 2},    {17, 2, 3}, {17, 3, kNone},
      {20, 3, kNone}, {20, 5, kNone}, {0, 6, kNone}, {0, 0, kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Viewer::LevelTarget(c.vehicle, c.button, kNone), c.expected) << c.vehicle << " " << c.button;
}

TEST_F(ViewerTest, LevelButtonWithNoTargetSendsTheLoaderBackToTheShowroom) {
  const std::string showroom = prefsDir.Write("scenes/room.json", R"({"name": "room", "objects": []})");
  // The showroom stands at build index 0, so a level index of 0 makes the loader return to it.
  engine->Scenes().SetBuildList({showroom, "scenes/loader.json"});
  RecordLoads();
  // Level targets go by index and not by name, so 21 equal names will do: they make index 20
  // exist, which has no level for button 3.
  Viewer* v = MakeShowroom(std::vector<std::string>(21, "Car"));
  Frames(1);
  while (v->activeObjectIdx != 20) v->Next();
  v->Level3();
  EXPECT_EQ(LoadLevel::levelIndex(*engine), 0);
  Frames(4);
  EXPECT_EQ(loads, (std::vector<std::string>{"loader", "room"}));
}

TEST_F(ViewerTest, TargetFrameRateThirtyIsKeptAnyOtherBecomesSixty) {
  const std::pair<int, int> cases[] = {{30, 30}, {-1, 60}, {45, 60}, {60, 60}};
  for (auto [before, after] : cases) {
    TearDown();
    SetUp();
    // Set before the showroom is made, since the viewer applies its rule as it starts up; the
    // values -1, 45 and 60 all end at 60.
    Application::SetTargetFrameRate(before);
    MakeShowroom({"Sedan"});
    Frames(1);
    EXPECT_EQ(Application::TargetFrameRate(), after) << before;
  }
}

/// The in-level copy on the game controller's object, with a stand-in player car.
class ViewerInLevelTest : public PlayerTest {};

TEST_F(ViewerInLevelTest, RepaintsThePlayersCarFromTheStoredColours) {
  struct Case {
    const char* car;
    int storedBody, storedRim;  // -1: never stored
    std::vector<int> body, rim;
  };
  // A row with -1 leaves its key unwritten, so the viewer falls back to colour 2 for the body and
  // 1 for the rims. The sedan has stored colours as well, but its materials must stay white.
  const Case cases[] = {
      {"Truck(Clone)", -1, -1, {255, 235, 4, 255}, {0, 255, 0, 255}},  // first run: yellow and green
      {"Truck", 3, 4, {255, 0, 0, 255}, {0, 0, 0, 255}},
      {"Sedan", 3, 4, {255, 255, 255, 255}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.car);
    TearDown();
    SetUp();
    if (c.storedBody >= 0) engine->Prefs().SetInt("car", c.storedBody);
    if (c.storedRim >= 0) engine->Prefs().SetInt("rim", c.storedRim);
    Object* level = CreateObject("GameController");
    // Kept inactive until both components have their fields, so that the viewer finds PlayerCar
    // already set when it wakes.
    level->SetActive(false);
    auto* gc = level->AddComponent<GameController>();
    gc->isGame = false;  // no rig: only the car matters here
    gc->PlayerCar = MakeCar(c.car);
    Viewer* v = level->AddComponent<Viewer>();
    v->isGame = true;
    for (int i = 0; i < 8; ++i) v->car_materials.push_back(std::make_shared<Material>());
    for (int i = 0; i < 2; ++i) v->car_rims_materials.push_back(std::make_shared<Material>());
    level->SetActive(true);
    Frames(1);
    EXPECT_EQ(v->activeObjectName, c.car);
    auto bytes = [](const Color& k) {
      return std::vector<int>{
          static_cast<int>(std::lround(k.r * 255)), static_cast<int>(std::lround(k.g * 255)),
          static_cast<int>(std::lround(k.b * 255)), static_cast<int>(std::lround(k.a * 255))};
    };
    // The truck's share is bodies 5 to 7 and rim 1. Body 0 belongs to the drift set and must stay
    // white in every case.
    for (int i = 5; i < 8; ++i) EXPECT_EQ(bytes(v->car_materials[static_cast<size_t>(i)]->color), c.body);
    EXPECT_EQ(bytes(v->car_rims_materials[1]->color), c.rim);
    EXPECT_EQ(bytes(v->car_materials[0]->color), (std::vector<int>{255, 255, 255, 255}));
  }
}

}  // namespace
}  // namespace wf::test
