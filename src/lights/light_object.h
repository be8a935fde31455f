// A lamp of a vehicle: a glass part that can also be switched on and off.
//
// A hard switch swaps the glass slot between the lit material and the lamp's own glass; a soft
// switch keeps the lit material in place (see TryInitSoftSwitch) and fades its emission colour
// between black and white × Intensity through one property block per lamp, so lamps that
// share a material need no copies. Switching also follows with the lamp's light source and the
// "LightIsOn" parameter of an animation controller on the lamp's object.
//
// A broken lamp shows its broken glass and stays dark: commands still change LightIsOn (the
// car lighting reads it to toggle the headlamps), but the light source, the glow and the
// animation no longer follow.
#pragma once

#include "damage/glass_do.h"
#include "platform/render/material.h"
#include "platform/scene/ref.h"
#include "platform/time/frame_task.h"

namespace wf {

class Light;
class Animator;

/// Which group of the car lighting a lamp belongs to.
enum class CarLightType { Main = 0, Brake = 1, TurnLeft = 2, TurnRight = 3, Reverse = 4 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(CarLightType) { return static_cast<int>(CarLightType::Reverse); }

class LightObject : public GlassDO {
 public:
  // Authored.
  /// The group of the car lighting the lamp belongs to.
  wf::CarLightType CarLightType = wf::CarLightType::Main;
  /// The lamp's light source; its object is activated and deactivated with the lamp.
  Ref<Light> LightGO;
  /// The lit material.
  AssetRef<Material> OnLightMaterial;
  /// Fade the emission colour instead of swapping materials.
  bool IsSoftSwitch = false;
  /// Fade-in rate, per second (10: a full fade in 0.1 s).
  float OnSwitchSpeed = 10.0f;
  /// Fade-out rate, per second (2: a full fade in 0.5 s).
  float OffSwitchSpeed = 2.0f;
  /// Brightness of the lit emission colour (white × Intensity, alpha included).
  float Intensity = 2.0f;
  /// The lamp's state before the first frame.
  bool EnableOnStart = false;
  /// Tail function of a rear lamp: while the headlamps are on and the lamp itself is off, it
  /// glows with this share of its lit glow and light (0: no tail function, dark when off).
  float TailShare = 0.0f;

  // Run time.
  /// Carries the emission colour to the renderer.
  MaterialPropertyBlock MaterialBlock;
  /// Set by TryInitSoftSwitch; a soft switch fades only when it is set.
  AssetRef<Material> MaterialForSoftSwitch;
  /// The animation controller on the lamp's own object, or none.
  Ref<Animator> LightsAnimation;
  int EmissionColorPropertyID = 0;
  int LightIsOnParamID = 0;
  int IsBrokenParamID = 0;
  /// The running fade, 0 when none.
  TaskId SoftSwitchTask = 0;

  /// The lamp's switched state.
  bool LightIsOn() const { return lightIsOn_; }

  /// Switches the lamp on or off; forceSwitch makes a soft switch jump to its end colour at
  /// once. Switching to the current state does nothing.
  void Switch(bool value, bool forceSwitch);
  /// Forced toggle.
  void Switch() { Switch(!lightIsOn_, true); }
  /// Puts the lit material in the glass slot for good, so a soft lamp fades from now on.
  void TryInitSoftSwitch();
  /// Turns the tail glow on or off (lamps with a TailShare; a broken lamp stays dark).
  void SetTail(bool on);
  bool TailIsOn() const { return tailIsOn_; }
  /// Share of the full glow the lamp shows now: 1 lit, TailShare with the tail on, else 0.
  float GlowShare() const;

  void InitDamageObject() override;
  void DoDeath() override;
  bool BreaksWhenCrushed() const override { return false; }
  /// A whole lamp again, lit as it was before it broke.
  void Revive() override;
  void VisitFields(FieldVisitor& f) override;
  void Start() override;

  /// Emission colour of a soft lamp: white × intensity when lit, opaque black when dark.
  static Color LitColor(bool on, float intensity);

 private:
  void HardSwitch();
  /// The light source for the lamp's state: on (at the tail's share of its authored
  /// intensity with only the tail on) or off.
  void UpdateLightSource();
  /// Fades the soft lamp's glow from `fromShare` to `toShare` of its lit glow.
  FrameTask SoftSwitch(float fromShare, float toShare, bool value, bool forceSwitch);
  /// Emission colour of a soft lamp at a share of its lit glow.
  Color GlowColor(float share) const { return LitColor(share > 0.0f, Intensity * share); }
  /// Starts the soft fade between two shares (stopping a running one).
  void StartSoftFade(float fromShare, float toShare, bool forceSwitch);
  void ApplyBlock();

  bool lightIsOn_ = false;
  bool tailIsOn_ = false;
  bool dimmedBlock_ = false;  ///< the property block holds the tail's dimmed colours
  /// The light source's authored intensity, read at the first switch.
  float lightIntensity_ = -1.0f;
  bool fadeStarting_ = false;  ///< a fade is being started and has not finished inside StartTask
};

}  // namespace wf
