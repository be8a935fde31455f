/*
 * Shows the bound vehicle's speed, gear and engine speed on the dashboard. Each frame Update reads
 * the vehicle and hands plain numbers to four steps, which keep their own state: a countdown for
 * the speed label and the last gear and band shown, so unchanged values cost no label writes or
 * new fades. A band change starts DoSetColor, a task that runs across frames and shares ColorTask
 * and fadeStarting_ with UpdateColors.
 */
#include "ui/car_state_ui.h"

#include <fmt/format.h>

#include <cmath>

#include "core/settings.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

void CarStateUI::VisitFields(FieldVisitor& f) {
  InitializePlayer::VisitFields(f);
  f("UpdateSpeedTime", UpdateSpeedTime);
  f("CurrentSpeedText", CurrentSpeedText);
  f("CurrentGearText", CurrentGearText);
  f("MeasurementUnits", MeasurementUnits);
  f("GearCircleImage", GearCircleImage);
  f("ArrowImage", ArrowImage);
  f("ArrowRotateTransform", ArrowRotateTransform);
  f("ZeroRpmArrowAngle", ZeroRpmArrowAngle);
  f("MaxRpmArrowAnle", MaxRpmArrowAnle);
  f("FillTachometrImage", FillTachometrImage);
  f("ZeroRpmFill", ZeroRpmFill);
  f("MaxRpmFill", MaxRpmFill);
  f("LowRpmColor", LowRpmColor);
  f("MediumRpmColor", MediumRpmColor);
  f("HighRpmColor", HighRpmColor);
  f("ChangeColorSpeed", ChangeColorSpeed);
}

void CarStateUI::Awake() {
  // Replaces the base step: the dashboard is bound only by the player controller.
  const GameSettings* settings = B::GameSettings();
  // Without game settings the label falls back to "kmh".
  const MeasurementSystem units = settings ? settings->EnumMeasurementSystem : KM;
  if (Text* label = MeasurementUnits.Get()) label->SetText(units == Mile ? "mph" : "kmh");
}

void CarStateUI::Update() {
  if (!IsInitialized) return;
  VehicleController* vehicle = Vehicle.Get();
  if (!vehicle) return;
  UpdateSpeed(vehicle->SpeedInHour(), engine().GetTime().DeltaTime());
  if (CarController* car = Car.Get()) {
    // While the shift timer runs the gear counts as 0, so going from 2 to 3 reads 2, N, 3.
    UpdateGear(car->ChangeGearTimer() > 0.0f ? 0 : car->CurrentGear());
    UpdateTachometr(car->EngineRPM(), car->Engine.MaxRPM);
    UpdateColors(car->EngineRPM(), car->Engine.CutOffRPM);
  }
}

// The integer cast also drops a negative zero: -0.4 shows "0", not "-0".
std::string CarStateUI::SpeedText(float speedInHour) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  return fmt::format("{}", static_cast<long long>(std::nearbyint(speedInHour)));
}

std::string CarStateUI::GearText(int gear) {
  if (gear < 0) return RearGear;
  if (gear == 0) return NeutralGear;
  return fmt::format("{}", gear);
}

// Both limits are exclusive: with a cut-off of 7000, 6701 is High, 6700 is Medium and 5500 is Low.
RpmState CarStateUI::BandOf(float rpm, float cutOffRpm) {
  if (rpm > cutOffRpm - 300.0f) return RpmState::High;
  if (rpm > cutOffRpm - 1500.0f) return RpmState::Medium;
  return RpmState::Low;
}

void CarStateUI::UpdateSpeed(float speedInHour, float deltaTime) {
  if (UpdateSpeedTimer <= 0.0f) {
    if (Text* label = CurrentSpeedText.Get()) label->SetText(SpeedText(speedInHour));
    // The refreshing frame subtracts nothing and any overshoot is dropped, so the real interval
    // runs a little over: at 0.04 s a frame, 0.1 falls to -0.02 in three frames and the fourth
    // refreshes.
    UpdateSpeedTimer = UpdateSpeedTime;
  } else {
    UpdateSpeedTimer -= deltaTime;
  }
}

void CarStateUI::UpdateGear(int gear) {
  if (gear == CurrentGear) return;
  CurrentGear = gear;
  if (Text* label = CurrentGearText.Get()) label->SetText(GearText(gear));
}

void CarStateUI::UpdateTachometr(float rpm, float maxRpm) {
  // At 4000 of 8000 rpm the ratio is 0.5, which with the default fields gives -135 degrees and a
  // fill of 0.375.
  const float ratio = maxRpm > 0.0f ? rpm / maxRpm : 0.0f;
  if (Object* needle = ArrowRotateTransform.Get())
    needle->transform().SetLocalRotation(
        Quat::Euler(0, 0, mathf::Lerp(ZeroRpmArrowAngle, MaxRpmArrowAnle, ratio)));
  if (Image* arc = FillTachometrImage.Get()) arc->SetFillAmount(mathf::Lerp(ZeroRpmFill, MaxRpmFill, ratio));
}

const Color& CarStateUI::BandColor(RpmState s) const {
  switch (s) {
    case RpmState::High:
      return HighRpmColor;
    case RpmState::Medium:
      return MediumRpmColor;
    default:
      return LowRpmColor;
  }
}

void CarStateUI::UpdateColors(float rpm, float cutOffRpm) {
  const RpmState band = BandOf(rpm, cutOffRpm);
  if (band == CurrentRpmState) return;
  CurrentRpmState = band;
  // Two fades at once would paint over each other; the stopped one never reaches its own reset of
  // ColorTask, so it is cleared here.
  if (ColorTask) {
    StopTask(ColorTask);
    ColorTask = 0;
  }
  fadeStarting_ = true;
  const TaskId id = StartTask(DoSetColor(BandColor(band)));
  // A fade that ended inside StartTask has cleared the flag, and its dead id must not be kept.
  if (fadeStarting_) ColorTask = id;
  fadeStarting_ = false;
}

// The target is taken by value because the task outlives the call that started it.
FrameTask CarStateUI::DoSetColor(Color target) {
  auto paint = [this](const Color& c) {
    if (Text* t = CurrentGearText.Get()) t->SetColor(c);
    if (Image* i = GearCircleImage.Get()) i->SetColor(c);
    if (Image* i = ArrowImage.Get()) i->SetColor(c);
  };
  float t = 0.0f;
  const Color start = CurrentGearText ? CurrentGearText->GetColor() : target;
  while (t < 1.0f) {
    t += engine().GetTime().DeltaTime() * ChangeColorSpeed;
    paint(Color::Lerp(start, target, t));
    co_await NextFrame{};
  }
  // The last step can carry t past 1, so the exact target is painted once more.
  paint(target);
  ColorTask = 0;
  fadeStarting_ = false;
}

}  // namespace wf
