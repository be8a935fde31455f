/*
 * Connects the player's input actions to one vehicle, and turns touches or the left mouse button
 * into manual camera rotation. Initialize builds an action collection, applies the player's
 * bindings, enables it and subscribes the handlers listed in kRows. The handlers either store a
 * value or pass a command on to the car, its lighting or the vehicle. Each subscription leaves an
 * undo step in OnReleaseAction, which ReleaseActions runs before the collection is destroyed.
 * Update smooths the steering and, when there is no mouse, picks and follows the finger that
 * rotates the view.
 */
#include "input/user_input.h"

#include <cstring>

#include "input/input_actions.h"
#include "input/player_bindings.h"
#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/math/mathf.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/ui/event_system.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

namespace {

// One subscription: the action's exact name, the member function to call and a bit mask of the
// phases it hears.
struct ActionRow {
  const char* name;
  void (UserInput::*handler)(const CallbackContext&);
  unsigned phases;
};

constexpr unsigned kValuePhases = kPhaseStarted | kPhasePerformed | kPhaseCanceled;

// Which handler hears which action, and in which phases. Buttons fire once when pressed;
// values follow every change, including the return to rest (a cancel carries 0).
const ActionRow kRows[] = {
    {"Acceleration", &UserInput::OnAcceleration, kValuePhases},
    {"BrakeReverse", &UserInput::OnBrakeReverse, kValuePhases},
    {"Steer", &UserInput::OnSteer, kValuePhases},
    {"NextGear", &UserInput::OnNextGear, kPhaseStarted},
    {"PrevGear", &UserInput::OnPrevGear, kPhaseStarted},
    {"Lights", &UserInput::OnLights, kPhaseStarted},
    {"LeftTurnSignal", &UserInput::OnLeftTurnSignal, kPhaseStarted},
    {"RightTurnSignal", &UserInput::OnRightTurnSignal, kPhaseStarted},
    {"Alarm", &UserInput::OnAlarm, kPhaseStarted},
    {"ResetCar", &UserInput::OnResetCar, kPhaseStarted},
    {"ChangeView", &UserInput::OnChangeView, kPhaseStarted},
    {"ViewDelta", &UserInput::OnViewDelta, kValuePhases},
    {"HandBrake", &UserInput::OnHandBrake, kPhaseStarted | kPhaseCanceled},
    {"ConnectTrailer", &UserInput::OnConnectTrailer, kPhaseStarted},
};

}  // namespace

UserInput::UserInput() = default;
UserInput::~UserInput() = default;

// The pointer is handed out only while its owner reference is set, so handlers ask here instead of
// reading carLighting_ directly.
ICarLighting* UserInput::CarLighting() const { return carLightingOwner_ ? carLighting_ : nullptr; }

bool UserInput::Initialize(VehicleController* vehicle) {
  // A second binding (the extra car of the game controller) replaces the collection of the
  // first instead of stacking another one: otherwise every command would reach the car once
  // per binding.
  ReleaseActions();

  PlayerInputActions = std::make_unique<P1Input>(engine().Assets().ContentDir());
  // The overrides go in before Enable, so the collection is never live with the default bindings
  // first.
  PlayerBindings::Of(engine()).ApplyTo(*PlayerInputActions);
  PlayerInputActions->Enable();
  const std::vector<InputAction*>& actions = PlayerInputActions->actions();
  for (const ActionRow& row : kRows) {
    // A row whose action is not in the collection is passed over silently, and only the first
    // action of that name is subscribed.
    for (InputAction* action : actions) {
      if (action->name() != row.name) continue;
      auto handler = row.handler;
      AddAction(
          action, [this, handler](const CallbackContext& c) { (this->*handler)(c); }, row.phases);
      break;
    }
  }

  carLighting_ = nullptr;
  carLightingOwner_ = nullptr;
  // A null vehicle is accepted: the lighting stays cleared and no car control is set. Otherwise
  // the first component that implements ICarLighting is used.
  if (vehicle) {
    for (const auto& c : vehicle->object().Components())
      if (auto* lighting = dynamic_cast<ICarLighting*>(c.get())) {
        carLighting_ = lighting;
        carLightingOwner_ = c.get();
        break;
      }
    vehicle->SetCarControl(this);
  }
  return InitializePlayer::Initialize(vehicle);
}

// Adds the handler once for each phase bit set in the mask, so a value action gets three
// subscriptions and a button one, each with its own id and its own undo step.
void UserInput::AddAction(InputAction* action, InputActionDelegate handler, unsigned phases) {
  if (!action) return;
  struct Phase {
    unsigned bit;
    ActionNotification InputAction::*list;
  };
  static constexpr Phase kPhases[] = {{kPhaseStarted, &InputAction::started},
                                      {kPhasePerformed, &InputAction::performed},
                                      {kPhaseCanceled, &InputAction::canceled}};
  for (const Phase& p : kPhases) {
    if (!(phases & p.bit)) continue;
    ActionNotification& list = action->*(p.list);
    const ActionNotification::HandlerId id = list.Add(handler);
    // The undo step holds a reference to a list inside the action, so it must run while the action
    // collection still exists.
    OnReleaseAction.Add([&list, id] { list.Remove(id); });
  }
}

// The order matters: the undo steps reach into the actions, so the collection is destroyed last,
// and clearing the steps keeps them from running again on lists that are gone. It also runs when
// there is no collection yet, as on the first Initialize.
void UserInput::ReleaseActions() {
  if (PlayerInputActions) PlayerInputActions->Disable();
  ActionExtentions::SafeInvoke(OnReleaseAction);
  OnReleaseAction.Clear();
  PlayerInputActions.reset();
}

bool UserInput::IsPointerOverUIObject(const Touch& touch) {
  EventSystem* events = EventSystem::Current();
  // Without an event system no touch counts as being over the UI.
  return events && !events->RaycastAll(touch.position).empty();
}

void UserInput::OnSetPause(bool value) {
  if (!PlayerInputActions) return;
  if (value)
    PlayerInputActions->Disable();
  else
    PlayerInputActions->Enable();
}

void UserInput::OnAcceleration(const CallbackContext& context) { acceleration_ = context.ReadValue<float>(); }
void UserInput::OnBrakeReverse(const CallbackContext& context) { brakeReverse_ = context.ReadValue<float>(); }
void UserInput::OnSteer(const CallbackContext& context) { TargetHorizontal = context.ReadValue<float>(); }

// The command handlers check their target first, so a press with no car, lighting or vehicle is
// ignored.
void UserInput::OnNextGear(const CallbackContext&) {
  if (Car) Car->NextGear();
}
void UserInput::OnPrevGear(const CallbackContext&) {
  if (Car) Car->PrevGear();
}
void UserInput::OnLights(const CallbackContext&) {
  if (ICarLighting* l = CarLighting()) l->SwitchMainLights();
}
void UserInput::OnLeftTurnSignal(const CallbackContext&) {
  if (ICarLighting* l = CarLighting()) l->TurnsEnable(TurnsStates::Left);
}
void UserInput::OnRightTurnSignal(const CallbackContext&) {
  if (ICarLighting* l = CarLighting()) l->TurnsEnable(TurnsStates::Right);
}
void UserInput::OnAlarm(const CallbackContext&) {
  if (ICarLighting* l = CarLighting()) l->TurnsEnable(TurnsStates::Alarm);
}
void UserInput::OnConnectTrailer(const CallbackContext&) {
  if (Car) Car->TryConnectDisconnectTrailer();
}
void UserInput::OnResetCar(const CallbackContext&) {
  if (Vehicle) Vehicle->ResetVehicle();
}
void UserInput::OnChangeView(const CallbackContext&) { ActionExtentions::SafeInvoke(OnChangeViewAction); }
void UserInput::OnViewDelta(const CallbackContext& context) {
  ViewDelta = context.ReadValue<Vec2>();
  ViewDeltaDevice = context.device();
}
// Subscribed to started and canceled only: the press sets the brake and the release clears it.
// Adding the performed phase would clear it while the button is still held.
void UserInput::OnHandBrake(const CallbackContext& context) { handBrake_ = context.started(); }

void UserInput::Update() {
  const float dt = engine().GetTime().DeltaTime();
  // Limits how far the steering moves in a frame: with a speed of 5 and a frame of 0.02 s the step
  // is 0.1, so going from centre to full lock takes ten frames.
  horizontal_ = mathf::MoveTowards(horizontal_, TargetHorizontal, dt * HorizontalChangeSpeed);

  InputSystem* input = InputSystem::Current();
  if (!input) return;
  // With a mouse the left button drives the manual rotation and touches are ignored.
  if (Mouse* mouse = input->mouse()) {
    ManualCameraRotation = mouse->leftButton().IsPressed();
    return;
  }
  UpdateTouches();
}

void UserInput::UpdateTouches() {
  InputSystem* input = InputSystem::Current();
  Touchscreen* screen = input ? input->touchscreen() : nullptr;
  if (!screen) return;

  std::vector<const Touch*> inProgress;
  for (const Touch* t : screen->touches())
    if (t->IsInProgress()) inProgress.push_back(t);
  const int count = static_cast<int>(inProgress.size());

  // The rotating finger is chosen only when the number of fingers changes: a finger that
  // lands on an on-screen control and slides off it never starts a rotation.
  if (count != TouchCount) {
    TouchesInProgress.clear();
    for (const Touch* t : inProgress) TouchesInProgress.push_back(t->touchId);
    // More fingers than before and no rotation yet: the search runs from the end of the list to
    // the first finger that began this frame and judges only that one. If it is over the UI, no
    // rotation starts, even if another finger landed in the same frame.
    if (count > TouchCount && !ManualCameraRotation) {
      for (auto it = inProgress.rbegin(); it != inProgress.rend(); ++it) {
        if (!(*it)->beganThisFrame) continue;
        if (!IsPointerOverUIObject(**it)) {
          RotateTouch = (*it)->touchId;
          ManualCameraRotation = true;
        }
        break;
      }
    } else if (count < TouchCount && ManualCameraRotation) {
      RotateTouch.reset();
      ManualCameraRotation = false;
      for (const Touch* t : inProgress)
        if (!IsPointerOverUIObject(*t)) {
          RotateTouch = t->touchId;
          ManualCameraRotation = true;
          break;
        }
    }
    TouchCount = count;
  }

  if (RotateTouch) {
    // Looked up again by id every frame, so no touch pointer is kept between updates.
    const Touch* t = screen->FindTouch(*RotateTouch);
    if (t && t->IsInProgress()) {
      ViewDelta = t->delta;
    } else {
      // The rotating finger lifted in the frame another went down (the count did not
      // change): the rotation ends with it.
      RotateTouch.reset();
      ManualCameraRotation = false;
    }
  }
}

void UserInput::OnDestroy() { ReleaseActions(); }

void UserInput::VisitFields(FieldVisitor& f) {
  InitializePlayer::VisitFields(f);
  f("HorizontalChangeSpeed", HorizontalChangeSpeed);
}

}  // namespace wf
