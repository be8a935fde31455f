// The player input controller of the player rig: it turns the player's input actions into the
// bound car's control values (it is the car's control source) and commands (gears, lights,
// turn signals, reset, trailer hitch, camera view change), smooths the steering, and produces
// the follow camera's manual rotation input (pointer or stick movement, and on touch screens
// the finger that drags the view rather than pressing an on-screen control).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/action_extentions.h"
#include "input/user_input_lighting.h"
#include "platform/input/input_action.h"
#include "platform/math/vec.h"
#include "vehicle/i_car_control.h"
#include "vehicle/initialize_player.h"

namespace wf {

class P1Input;
class InputDevice;
struct Touch;

/// The handler type of the action notifications.
using InputActionDelegate = std::function<void(const CallbackContext&)>;

/// Phases a handler is attached to.
enum InputPhaseSet : unsigned { kPhaseStarted = 1, kPhasePerformed = 2, kPhaseCanceled = 4 };

class UserInput : public InitializePlayer, public ICarControl {
 public:
  UserInput();
  ~UserInput() override;

  // Authored.
  /// Steering rate, units per second: full lock from centre takes 1 / rate seconds.
  float HorizontalChangeSpeed = 10.0f;

  // Camera input, read by the follow camera after this component's frame step.
  /// Rotation input: x turns about the vertical axis, y tilts.
  Vec2 ViewDelta;
  /// The device whose control produced the last ViewDelta through the action, or nullptr.
  /// Devices outlive their unplugging, so the pointer stays valid.
  InputDevice* ViewDeltaDevice = nullptr;
  /// The player is rotating the camera by hand.
  bool ManualCameraRotation = false;
  /// Raised by the view change command.
  CallbackList<> OnChangeViewAction;

  /// Steering target from the "Steer" action.
  float TargetHorizontal = 0.0f;
  /// The actions created at the last binding.
  std::unique_ptr<P1Input> PlayerInputActions;
  /// Touches in progress at the last change, and their ids in the touch screen's order.
  int TouchCount = 0;
  std::vector<int> TouchesInProgress;
  /// Id of the touch that drags the view.
  std::optional<int> RotateTouch;
  /// Detaches every handler; raised at destruction and before a re-binding.
  CallbackList<> OnReleaseAction;

  // ICarControl.
  float Acceleration() const override { return acceleration_; }
  float BrakeReverse() const override { return brakeReverse_; }
  /// The smoothed steering, not the target.
  float Horizontal() const override { return horizontal_; }
  bool HandBrake() const override { return handBrake_; }

  /// The bound car's light switchboard, or nullptr.
  ICarLighting* CarLighting() const;

  /// Creates and enables a fresh action collection (releasing the one of an earlier
  /// binding), attaches the handlers, finds the car's lighting and becomes the vehicle's
  /// control source.
  bool Initialize(VehicleController* vehicle) override;

  /// Attaches handler to the given phases of action; OnReleaseAction detaches it again.
  void AddAction(InputAction* action, InputActionDelegate handler, unsigned phases);
  /// Whether the touch's screen position lies over any element of the interface.
  static bool IsPointerOverUIObject(const Touch& touch);
  /// true disables the action collection, false enables it again.
  void OnSetPause(bool value);

  // Handlers.
  void OnAcceleration(const CallbackContext& context);
  void OnBrakeReverse(const CallbackContext& context);
  void OnSteer(const CallbackContext& context);
  void OnNextGear(const CallbackContext& context);
  void OnPrevGear(const CallbackContext& context);
  void OnLights(const CallbackContext& context);
  void OnLeftTurnSignal(const CallbackContext& context);
  void OnRightTurnSignal(const CallbackContext& context);
  void OnAlarm(const CallbackContext& context);
  void OnConnectTrailer(const CallbackContext& context);
  void OnResetCar(const CallbackContext& context);
  void OnChangeView(const CallbackContext& context);
  void OnViewDelta(const CallbackContext& context);
  void OnHandBrake(const CallbackContext& context);

  void VisitFields(FieldVisitor& f) override;
  /// Inert until bound: no binding at creation.
  void Awake() override {}
  void Update() override;
  void OnDestroy() override;

 private:
  void ReleaseActions();
  void UpdateTouches();

  float horizontal_ = 0.0f;
  float acceleration_ = 0.0f;
  float brakeReverse_ = 0.0f;
  bool handBrake_ = false;
  ICarLighting* carLighting_ = nullptr;
  Ref<Component> carLightingOwner_;
};

}  // namespace wf
