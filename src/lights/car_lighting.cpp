/*
 * Collects the lamps below its object into groups and switches them, on command and from its car's
 * gear and brake. Group commands walk the chain from this lighting through the coupled ones,
 * switching and announcing on each. Turn signals walk the same chain, but each lighting keeps its
 * own signal state and runs its own blink as a frame task. Start has to fill the groups before a
 * command can reach a lamp.
 */
#include "lights/car_lighting.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "vehicle/car_controller.h"
#include "vehicle/trailer_controller.h"

namespace wf {

void CarLighting::VisitFields(FieldVisitor& f) {
  f("lightOn", lightOn);
  f("TurnsSwitchHalfRepeatTime", TurnsSwitchHalfRepeatTime);
}

void CarLighting::Awake() {
  // The trailer coupling reaches the lamps through these hooks (the vehicle module does not
  // know this one); any lighting installs them for its engine.
  TrailerLightingHooks& hooks = engine().Statics<TrailerLightingHooks>();
  // Only an empty hook is filled, so the first lighting to wake sets it. The lambda captures
  // nothing and looks the components up on each call, so it does not need that lighting to stay
  // alive.
  if (!hooks.setAdditionalLighting) {
    hooks.setAdditionalLighting = [](CarController& car, TrailerController* trailer) {
      CarLighting* own = car.GetComponent<CarLighting>();
      if (!own) return;
      own->SetAdditionalLighting(trailer ? trailer->GetComponent<CarLighting>() : nullptr);
    };
  }
  if (!hooks.switchOffAllLights) {
    hooks.switchOffAllLights = [](TrailerController& trailer) {
      if (CarLighting* l = trailer.GetComponent<CarLighting>()) l->SwithOffAllLights();
    };
  }
}

void CarLighting::Start() {
  // The groups are still empty here: this announces and reaches an already coupled trailer.
  if (lightOn) SetActiveMainLights(true);

  // Lamps are gathered once, so one added later joins no group. The first Main lamp found also
  // decides the toggle in SwitchMainLights.
  for (LightObject* lamp : object().GetComponentsInChildren<LightObject>()) {
    switch (lamp->CarLightType) {
      case CarLightType::Main:
        MainLights.emplace_back(lamp);
        break;
      case CarLightType::Brake:
        BrakeLights.emplace_back(lamp);
        break;
      case CarLightType::TurnLeft:
        LeftTurnLights.emplace_back(lamp);
        break;
      case CarLightType::TurnRight:
        RightTurnLights.emplace_back(lamp);
        break;
      case CarLightType::Reverse:
        ReverseLights.emplace_back(lamp);
        break;
      default:
        break;  // outside the five groups: never switched
    }
  }

  SetCar(GetComponent<CarController>());

  for (Group g : {&CarLighting::MainLights, &CarLighting::ReverseLights, &CarLighting::BrakeLights,
                  &CarLighting::LeftTurnLights, &CarLighting::RightTurnLights})
    for (const Ref<LightObject>& lamp : this->*g)
      if (lamp) lamp->TryInitSoftSwitch();
}

void CarLighting::SetCar(CarController* car) {
  if (CarController* old = car_.Get()) {
    // The id belongs to the old car's list, so it is removed before car_ changes.
    old->OnChangeGearAction.Remove(gearSubscription_);
    gearSubscription_ = 0;
    SetActiveReverse(false);
  }
  car_ = car;
  if (car) gearSubscription_ = car->OnChangeGearAction.Add([this](int gear) { OnChangeGear(gear); });
}

void CarLighting::OnDestroy() {
  if (CarController* car = car_.Get()) car->OnChangeGearAction.Remove(gearSubscription_);
  gearSubscription_ = 0;
}

void CarLighting::SetAdditionalLighting(CarLighting* lighting) {
  // Walks the proposed chain looking for this lighting. With car A already passing to trailer B,
  // giving A to B visits A, then B itself, and is refused; the previous link stays. A closed loop
  // would keep the chain walks in SetActiveGroup and TurnsEnable from ever ending.
  for (CarLighting* l = lighting; l; l = l->AdditionalLighting()) {
    if (l == this) {
      log::Warning("[{0}] CarLighting: {1} would pass the lamp commands back to this one", object().Name(),
                   lighting->object().Name());
      return;
    }
  }
  additional_ = lighting;
}

void CarLighting::OnChangeGear(int gear) { SetActiveReverse(gear < 0); }

void CarLighting::Update() {
  CarController* car = car_.Get();
  const bool braking = car && car->CurrentBrake > 0.0f;
  // Commands go out only when braking changes. A lighting without a car stays at false here, so
  // its Update never overrides the brake commands passed down by the towing car.
  if (braking != InBrake) {
    InBrake = braking;
    SetActiveBrake(braking);
  }
}

void CarLighting::SwitchAll(const std::vector<Ref<LightObject>>& lamps, bool value) {
  for (const Ref<LightObject>& lamp : lamps)
    if (lamp) lamp->Switch(value, false);
}

// The group is a member pointer, so each lighting in the chain switches its own list of that kind.
// The announcement is raised even where that list is empty.
void CarLighting::SetActiveGroup(Group group, LightType type, bool value) {
  for (CarLighting* l = this; l; l = l->AdditionalLighting()) {
    SwitchAll(l->*group, value);
    ActionExtentions::SafeInvoke(l->OnSetActiveLight, type, value);
  }
}

void CarLighting::SetActiveMainLights(bool value) {
  SetActiveGroup(&CarLighting::MainLights, LightType::Main, value);
  // The rear lamps' tail glow goes with the headlamps, here and on a towed trailer.
  for (CarLighting* l = this; l; l = l->AdditionalLighting())
    for (const Ref<LightObject>& lamp : l->BrakeLights)
      if (lamp) lamp->SetTail(value);
}
void CarLighting::SetActiveBrake(bool value) {
  SetActiveGroup(&CarLighting::BrakeLights, LightType::Brake, value);
}
void CarLighting::SetActiveReverse(bool value) {
  SetActiveGroup(&CarLighting::ReverseLights, LightType::Reverse, value);
}

void CarLighting::SwitchMainLights() {
  if (MainLights.empty()) return;
  // The first headlamp decides for all (a broken one still keeps its switched state).
  const LightObject* first = MainLights.front().Get();
  // All headlamps get the same new state: with the first lit and the second dark, both end up
  // dark.
  SetActiveMainLights(!(first && first->LightIsOn()));
}

void CarLighting::TurnsEnable(TurnsStates state) {
  for (CarLighting* l = this; l; l = l->AdditionalLighting()) l->TurnsEnableHere(state);
}

void CarLighting::TurnsEnableHere(TurnsStates state) {
  // Runs before the comparison, while ActiveTurns still names the old lamps. DoTurnsEnable
  // replaces that list, and a lamp stopped in its lit half would otherwise stay on.
  TurnsDisable();
  if (state == CurrentTurnsState) {
    switch (state) {
      case TurnsStates::Alarm:
        ActionExtentions::SafeInvoke(OnSetActiveLight, LightType::Alarm, false);
        break;
      case TurnsStates::Right:
        ActionExtentions::SafeInvoke(OnSetActiveLight, LightType::TurnRight, false);
        break;
      case TurnsStates::Left:
        ActionExtentions::SafeInvoke(OnSetActiveLight, LightType::TurnLeft, false);
        break;
      default:
        break;
    }
    CurrentTurnsState = TurnsStates::Off;
    return;
  }
  CurrentTurnsState = state;
  blinkStarting_ = true;
  // The task runs up to its first wait inside this call, so the lamps light and the announcement
  // is made before StartTask returns.
  const TaskId id = StartTask(DoTurnsEnable(state));
  if (blinkStarting_) TurnsTask = id;
  blinkStarting_ = false;
}

void CarLighting::TurnsDisable() {
  if (TurnsTask) {
    StopTask(TurnsTask);
    TurnsTask = 0;
  }
  SwitchAll(ActiveTurns, false);
}

FrameTask CarLighting::DoTurnsEnable(TurnsStates state) {
  switch (state) {
    case TurnsStates::Alarm:
      ActiveTurns = LeftTurnLights;
      ActiveTurns.insert(ActiveTurns.end(), RightTurnLights.begin(), RightTurnLights.end());
      ActionExtentions::SafeInvoke(OnSetActiveLight, LightType::Alarm, true);
      break;
    case TurnsStates::Right:
      ActiveTurns = RightTurnLights;
      ActionExtentions::SafeInvoke(OnSetActiveLight, LightType::TurnRight, true);
      break;
    case TurnsStates::Left:
      ActiveTurns = LeftTurnLights;
      ActionExtentions::SafeInvoke(OnSetActiveLight, LightType::TurnLeft, true);
      break;
    default:
      // With no lamps listed, the loop below switches nothing.
      ActiveTurns.clear();
      break;
  }
  // Until stopped: on for half the period, then off for the other half.
  for (;;) {
    SwitchAll(ActiveTurns, true);
    co_await WaitSeconds{TurnsSwitchHalfRepeatTime};
    SwitchAll(ActiveTurns, false);
    co_await WaitSeconds{TurnsSwitchHalfRepeatTime};
  }
}

void CarLighting::SwithOffAllLights() {
  SetActiveMainLights(false);
  SetActiveBrake(false);
  SetActiveReverse(false);
  // Off is not a toggle: it ends in Off whether or not a signal was running.
  TurnsEnable(TurnsStates::Off);
}

void CarLighting::SwithOnAllLights() {
  SetActiveMainLights(true);
  SetActiveBrake(true);
  SetActiveReverse(true);
  TurnsEnable(TurnsStates::Alarm);
}

}  // namespace wf
