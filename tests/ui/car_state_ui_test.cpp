/*
 * Checks what the dashboard shows by building one in code, binding it to a vehicle and reading
 * back its labels, colours, arc and needle. Tests of speed and gear bind a vehicle with Initialize
 * and then run frames, because the labels are redrawn as frames pass. Tests of the needle, the
 * bands and the colours call the dashboard's own functions with chosen engine speeds, so they need
 * no vehicle. The fixture's ui and needle pointers refer to the dashboard built last.
 */
#include "ui/car_state_ui.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/math/quat.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_controller.h"

namespace wf::test {
namespace {

/// A vehicle body whose speed the test sets (it has no rigid body to measure).
struct SpeedVehicle : VehicleController {
  void SetSpeed(float metresPerSecond) { currentSpeed_ = metresPerSecond; }
};

class CarStateUITest : public EngineTest {
 protected:
  /// A dashboard as the rig template builds it, awake with the given unit system.
  CarStateUI* MakeDashboard(MeasurementSystem units = KM) {
    // Set before the dashboard wakes, so that the unit label and the speed conversion follow the
    // system asked for.
    B::GameSettings()->EnumMeasurementSystem = units;
    Object* canvas = CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    Object* root = CreateObject("Dashboard", canvas);
    // Inactive while the fields below are filled in, so the dashboard wakes at SetActive(true)
    // with its labels, images and ranges in place.
    root->SetActive(false);
    auto label = [&](const char* name, const char* text) {
      Text* t = CreateObject(name, root)->AddComponent<Text>();
      t->SetText(text);
      return t;
    };
    ui = root->AddComponent<CarStateUI>();
    ui->CurrentSpeedText = label("Speed", "0");
    ui->CurrentGearText = label("Gear", "N");
    ui->MeasurementUnits = label("Units", "");
    ui->GearCircleImage = CreateObject("Circle", root)->AddComponent<Image>();
    needle = CreateObject("Needle", root);
    ui->ArrowImage = CreateObject("Arrow", needle)->AddComponent<Image>();
    ui->ArrowRotateTransform = needle;
    ui->FillTachometrImage = CreateObject("Arc", root)->AddComponent<Image>();
    ui->ZeroRpmArrowAngle = 120;
    ui->MaxRpmArrowAnle = -120;
    ui->ZeroRpmFill = 0.1f;
    ui->MaxRpmFill = 0.9f;
    ui->LowRpmColor = {1, 1, 1, 1};
    ui->MediumRpmColor = {1, 1, 0, 1};
    ui->HighRpmColor = {1, 0, 0, 1};
    // No waiting between speed refreshes, so a single frame is enough for a test to see a new
    // speed.
    ui->UpdateSpeedTime = 0;
    root->SetActive(true);
    return ui;
  }
  // The needle's turn brought into the range of the authored ends: an angle read as 240 comes back
  // as -120.
  float NeedleAngle() const {
    const float z = needle->transform().LocalEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
  std::string Shown(const Ref<Text>& t) const { return t->GetText(); }

  CarStateUI* ui = nullptr;
  Object* needle = nullptr;
};

TEST_F(CarStateUITest, SpeedInTheCarsUnits) {
  struct Case {
    MeasurementSystem units;
    const char* label;
    const char* ten;  // 10 m/s
  };
  // 10 m/s is 36 km/h, and 22.37 mph, which is shown as 22. Each round builds a new dashboard, and
  // ui then points to that one.
  for (const Case c : {Case{KM, "kmh", "36"}, Case{Mile, "mph", "22"}}) {
    MakeDashboard(c.units);
    EXPECT_EQ(Shown(ui->MeasurementUnits), c.label);
    auto* v = CreateObject("Vehicle")->AddComponent<SpeedVehicle>();
    v->SetSpeed(10);
    ASSERT_TRUE(ui->Initialize(v));
    Frames(1);
    EXPECT_EQ(Shown(ui->CurrentSpeedText), c.ten);
    EXPECT_EQ(Shown(ui->CurrentGearText), "N") << "a vehicle that is not a car shows only its speed";
    EXPECT_EQ(ui->FillTachometrImage->FillAmount(), 1.0f) << "authored look kept";
  }
  EXPECT_EQ(CarStateUI::SpeedText(12.5f), "12") << "halves to even";
  EXPECT_EQ(CarStateUI::SpeedText(13.5f), "14");
  EXPECT_EQ(CarStateUI::SpeedText(0.49f), "0");
  EXPECT_EQ(CarStateUI::SpeedText(199.6f), "200");
}

TEST_F(CarStateUITest, SpeedIsRefreshedEveryUpdateSpeedTime) {
  MakeDashboard();
  ui->UpdateSpeedTime = 0.1f;
  auto* v = CreateObject("Vehicle")->AddComponent<SpeedVehicle>();
  ui->Initialize(v);
  int refreshes = 0;
  std::string last = Shown(ui->CurrentSpeedText);
  // The speed rises by 1 m/s, or 3.6 km/h, each frame, so a refresh nearly always changes the text
  // and can be counted. Two seconds hold 20 periods of 0.1 s; the lower bound leaves room for
  // periods that run a frame long.
  for (int i = 0; i < 100; ++i) {  // 2 s, the speed changing every frame
    v->SetSpeed(static_cast<float>(i));
    engine->RunFrame(0.02f);
    if (Shown(ui->CurrentSpeedText) != last) ++refreshes;
    last = Shown(ui->CurrentSpeedText);
  }
  EXPECT_GE(refreshes, 15);
  EXPECT_LE(refreshes, 20) << "about every 0.1 s, not every frame";
}

TEST_F(CarStateUITest, GearReadOutFollowsTheCar) {
  MakeDashboard();
  Object* o = CreateObject("Car");
  // Kept inactive until the gearbox is set up, so the car wakes with manual shifting and these
  // four ratios.
  o->SetActive(false);
  auto* car = o->AddComponent<CarController>();
  car->Gearbox.AutomaticGearBox = false;  // the test picks the gears
  car->Gearbox.GearsRatio = {3.5f, 2.2f, 1.5f, 1.1f};
  o->SetActive(true);
  ui->Initialize(car);
  Frames(1);
  EXPECT_EQ(Shown(ui->CurrentGearText), "N");
  car->SetCurrentGear(-1);
  Frames(1);
  EXPECT_EQ(Shown(ui->CurrentGearText), "R");
  car->SetCurrentGear(1);
  Frames(1);
  EXPECT_EQ(Shown(ui->CurrentGearText), "1");
  car->NextGear();
  ASSERT_TRUE(car->InChangeGear());
  Frames(1);
  EXPECT_EQ(Shown(ui->CurrentGearText), "N") << "shown as neutral while shifting";
  // The limit of 200 frames, or 4 s, makes a shift that never ends fail the test instead of
  // hanging it. The extra frame afterwards lets the dashboard redraw with the shift over.
  for (int i = 0; i < 200 && car->InChangeGear(); ++i) Frames(1);
  Frames(1);
  EXPECT_EQ(Shown(ui->CurrentGearText), std::to_string(car->CurrentGear()));
  EXPECT_GE(car->CurrentGear(), 1);
}

TEST_F(CarStateUITest, NeedleAndArcFollowEngineSpeedAndStopAtTheirEnds) {
  MakeDashboard();
  struct Case {
    float rpm, angle, fill;
  };
  // Angle and fill run linearly between their ends: 3500 of 7000 rpm is half way, so the angle is
  // 120 - 0.5 * 240 = 0 and the fill 0.1 + 0.5 * 0.8 = 0.5. Engine speeds above the maximum or
  // below zero stay at the nearer end.
  const Case cases[] = {
      {0, 120, 0.1f}, {3500, 0, 0.5f}, {7000, -120, 0.9f}, {9000, -120, 0.9f}, {-100, 120, 0.1f}};
  for (const Case& c : cases) {
    ui->UpdateTachometr(c.rpm, 7000);
    EXPECT_NEAR(NeedleAngle(), c.angle, 1e-3f) << c.rpm;
    EXPECT_NEAR(ui->FillTachometrImage->FillAmount(), c.fill, 1e-5f) << c.rpm;
  }
}

TEST_F(CarStateUITest, BandsAreStrictBelowTheCutOff) {
  struct Case {
    float rpm;
    RpmState band;
  };
  // With a cut-off of 6000 the edges lie at 4500 (75 %) and 5700 (95 %). A value on an edge
  // belongs to the lower band, and one rpm more to the next.
  for (const Case& c : {Case{5700, RpmState::Medium}, Case{5701, RpmState::High}, Case{4500, RpmState::Low},
                        Case{4501, RpmState::Medium}, Case{8000, RpmState::High}, Case{0, RpmState::Low}})
    EXPECT_EQ(CarStateUI::BandOf(c.rpm, 6000), c.band) << c.rpm;
}

TEST_F(CarStateUITest, BandColourFadesOverATenthOfASecond) {
  MakeDashboard();
  // The fade's first step happens inside UpdateColors, outside any frame, and is sized by the last
  // frame's time. 0.02 s of 0.1 s is a fifth, so blue drops from 1 to 0.8.
  Frames(1, 0.02f);
  ui->UpdateColors(5000, 6000);  // medium: yellow
  EXPECT_EQ(ui->CurrentRpmState, RpmState::Medium);
  EXPECT_NEAR(ui->CurrentGearText->GetColor().b, 0.8f, 1e-5f) << "the first step is done at once";
  Frames(2, 0.02f);
  EXPECT_NEAR(ui->CurrentGearText->GetColor().b, 0.4f, 1e-5f);
  EXPECT_EQ(ui->ArrowImage->GetColor(), ui->CurrentGearText->GetColor());
  EXPECT_EQ(ui->GearCircleImage->GetColor(), ui->CurrentGearText->GetColor());
  Frames(4, 0.02f);  // about 0.1 s in all
  EXPECT_EQ(ui->CurrentGearText->GetColor(), Color(1, 1, 0, 1));
  EXPECT_EQ(ui->ColorTask, 0u);
  EXPECT_EQ(ui->CurrentSpeedText->GetColor(), Color::White()) << "the speed label is never recoloured";

  ui->UpdateColors(5000, 6000);  // same band: nothing starts
  EXPECT_EQ(ui->ColorTask, 0u);

  // Yellow to red takes green from 1 to 0.8 at once and to 0.4 after two frames. The change to low
  // then starts from that 0.4, not from full red or yellow, so its first fifth gives 0.52.
  ui->UpdateColors(5800, 6000);  // high: red, interrupted half way by low
  Frames(2, 0.02f);
  const Color mid = ui->CurrentGearText->GetColor();
  ASSERT_NEAR(mid.g, 0.4f, 1e-5f);
  ui->UpdateColors(1000, 6000);
  EXPECT_NEAR(ui->CurrentGearText->GetColor().g, 0.4f + 0.6f * 0.2f, 1e-5f) << "from the colour reached";
  Frames(6, 0.02f);
  EXPECT_EQ(ui->CurrentGearText->GetColor(), Color(1, 1, 1, 1));
}

TEST_F(CarStateUITest, UnboundDashboardStaysIdle) {
  // Initialize is never called here, so the frames have to leave the authored "0" on the speed
  // label.
  MakeDashboard();
  Frames(5);
  EXPECT_EQ(Shown(ui->CurrentSpeedText), "0");
  EXPECT_FALSE(ui->IsInitialized);
}

}  // namespace
}  // namespace wf::test
