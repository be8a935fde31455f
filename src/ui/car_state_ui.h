// The dashboard of the player's vehicle: speed read-out with its unit label, gear read-out,
// a tachometer made of a rotating needle and a filled arc, and a colour code of the engine
// speed band that fades the gear read-out, the gear circle and the needle to one of three
// colours. Bound to the vehicle by the player controller like every per-player component.
#pragma once

#include <string>

#include "platform/math/color.h"
#include "platform/scene/ref.h"
#include "platform/time/frame_task.h"
#include "vehicle/initialize_player.h"

namespace wf {

class Text;
class Image;
class Object;

/// Engine speed band.
enum class RpmState { Low = 0, Medium = 1, High = 2 };

class CarStateUI : public InitializePlayer {
 public:
  static constexpr const char* NeutralGear = "N";
  static constexpr const char* RearGear = "R";

  // Authored.
  /// Seconds between two refreshes of the speed read-out (0: every frame).
  float UpdateSpeedTime = 0.1f;
  Ref<Text> CurrentSpeedText;
  /// Gear read-out; recoloured with the band.
  Ref<Text> CurrentGearText;
  /// Unit label: "kmh" or "mph".
  Ref<Text> MeasurementUnits;
  Ref<Image> GearCircleImage;
  /// The needle's image; recoloured with the band.
  Ref<Image> ArrowImage;
  /// The object turned about its forward (z) axis to show engine speed.
  Ref<Object> ArrowRotateTransform;
  /// Needle angle at 0 rpm and at the engine's maximum rpm, degrees.
  float ZeroRpmArrowAngle = 0.0f;
  float MaxRpmArrowAnle = -270.0f;
  /// Arc whose fill amount follows engine speed.
  Ref<Image> FillTachometrImage;
  float ZeroRpmFill = 0.0f;
  float MaxRpmFill = 0.75f;
  Color LowRpmColor = Color::White();
  Color MediumRpmColor{1.0f, 0.8f, 0.2f, 1.0f};
  Color HighRpmColor{1.0f, 0.2f, 0.15f, 1.0f};
  /// Share of a colour fade done per second (10: about 0.1 s).
  float ChangeColorSpeed = 10.0f;

  // Run time.
  int CurrentGear = 0;
  float UpdateSpeedTimer = 0.0f;
  RpmState CurrentRpmState = RpmState::Low;
  /// The running colour fade, 0 when none.
  TaskId ColorTask = 0;

  /// Sets the unit label from the game settings' measurement system; binds nothing.
  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& f) override;

  // The frame's steps, public for tools and tests; Update runs them with the bound
  // vehicle's values.
  /// Refreshes the speed label (speed in the vehicle's units per hour) when its timer runs out.
  void UpdateSpeed(float speedInHour, float deltaTime);
  /// Shows a gear (negative reverse, 0 neutral or shifting, 1 and up forward) on a change.
  void UpdateGear(int gear);
  /// Turns the needle and fills the arc for an engine speed.
  void UpdateTachometr(float rpm, float maxRpm);
  /// Starts a fade to the band's colour when the band changes.
  void UpdateColors(float rpm, float cutOffRpm);

  /// The band: High above cut-off − 300, Medium above cut-off − 1500, else Low.
  static RpmState BandOf(float rpm, float cutOffRpm);
  /// Speed rounded to the nearest integer, halves to even.
  static std::string SpeedText(float speedInHour);
  static std::string GearText(int gear);

 private:
  FrameTask DoSetColor(Color target);
  const Color& BandColor(RpmState s) const;
  bool fadeStarting_ = false;
};

}  // namespace wf
