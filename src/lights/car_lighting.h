// The light switchboard of one vehicle, on its root object. It collects the vehicle's lamps
// into five groups by their CarLightType and switches them: headlamps on command, brake lamps
// while the car brakes (CurrentBrake > 0), reversing lamps while the reverse gear is engaged
// (from the car's gear changes), turn signals and hazard lights as a blink. A towing car
// passes every command on to its trailer's lighting (AdditionalLighting), so the trailer's
// lamps mirror the car's. Every group switch is announced on OnSetActiveLight.
#pragma once

#include <vector>

#include "core/action_extentions.h"
#include "input/user_input_lighting.h"
#include "lights/light_object.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "platform/time/frame_task.h"

namespace wf {

class CarController;

class CarLighting : public Component, public ICarLighting {
 public:
  /// The group named in announcements. Numbered apart from CarLightType: there Reverse is 4
  /// and the turn signals 2 and 3. (Nested: the platform's light sources have a LightType.)
  enum class LightType { Main = 0, Brake = 1, Reverse = 2, TurnLeft = 3, TurnRight = 4, Alarm = 5 };

  // Authored.
  /// Ask for the headlamps at start.
  bool lightOn = false;
  /// Half the blink period, seconds: the lamps are on this long, then off this long.
  float TurnsSwitchHalfRepeatTime = 0.5f;

  // Run time: the groups, filled at start, in the platform's order below the root.
  std::vector<Ref<LightObject>> MainLights;
  std::vector<Ref<LightObject>> LeftTurnLights;
  std::vector<Ref<LightObject>> RightTurnLights;
  std::vector<Ref<LightObject>> BrakeLights;
  std::vector<Ref<LightObject>> ReverseLights;
  /// Brake lamps are on because the car brakes.
  bool InBrake = false;
  /// The running blink, 0 when none.
  TaskId TurnsTask = 0;
  /// The lamps the running blink drives.
  std::vector<Ref<LightObject>> ActiveTurns;
  TurnsStates CurrentTurnsState = TurnsStates::Off;
  /// Raised with (group, value) on every group switch of this lighting.
  CallbackList<LightType, bool> OnSetActiveLight;

  /// The car whose gear and brake drive the lamps; none on a trailer.
  CarController* Car() const { return car_.Get(); }
  /// Moves the gear subscription to the new car; the old car's reversing lamps go off.
  void SetCar(CarController* car);
  /// The coupled trailer's lighting, which receives every group command after this one.
  CarLighting* AdditionalLighting() const { return additional_.Get(); }
  /// Refused (with a warning) when it would make the chain loop back to this lighting.
  void SetAdditionalLighting(CarLighting* lighting);

  // Commands.
  /// Toggles the headlamps, by the first headlamp's state; nothing without headlamps.
  void SwitchMainLights() override;
  /// Turn-signal command, here and down the chain, each lighting on its own state: the
  /// active state again switches the signal off.
  void TurnsEnable(TurnsStates state) override;
  void SetActiveMainLights(bool value);
  void SetActiveBrake(bool value);
  void SetActiveReverse(bool value);
  /// All groups off and the turn signals off (a released trailer).
  void SwithOffAllLights();
  /// All groups on and the hazard lights on.
  void SwithOnAllLights();
  /// Handler of the car's OnChangeGearAction: reversing lamps on for a negative gear.
  void OnChangeGear(int gear);

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  using Group = std::vector<Ref<LightObject>> CarLighting::*;
  void SetActiveGroup(Group group, LightType type, bool value);
  void TurnsEnableHere(TurnsStates state);
  void TurnsDisable();
  FrameTask DoTurnsEnable(TurnsStates state);
  static void SwitchAll(const std::vector<Ref<LightObject>>& lamps, bool value);

  Ref<CarController> car_;
  CallbackList<int>::Id gearSubscription_ = 0;
  Ref<CarLighting> additional_;
  bool blinkStarting_ = false;
};

}  // namespace wf
