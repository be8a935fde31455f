// The game's action collection: P1Input builds the "P1Input" action asset from the text it
// carries, holds the map "Input" with its fourteen driving actions and exposes them through
// the typed view InputActions. The player input controller creates one per car it binds,
// enables it and attaches its handlers; on-screen controls drive the same actions by writing
// into the device controls these bindings listen to.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/input/input_action.h"

namespace wf {

/// One handler per action of the map "Input", in the map's order. Each hears the started,
/// performed and canceled notifications and tells them apart through the context.
class IInputActions {
 public:
  virtual ~IInputActions() = default;
  virtual void OnAcceleration(const CallbackContext& context) = 0;
  virtual void OnBrakeReverse(const CallbackContext& context) = 0;
  virtual void OnSteer(const CallbackContext& context) = 0;
  virtual void OnHandBrake(const CallbackContext& context) = 0;
  virtual void OnNextGear(const CallbackContext& context) = 0;
  virtual void OnPrevGear(const CallbackContext& context) = 0;
  virtual void OnLights(const CallbackContext& context) = 0;
  virtual void OnLeftTurnSignal(const CallbackContext& context) = 0;
  virtual void OnRightTurnSignal(const CallbackContext& context) = 0;
  virtual void OnAlarm(const CallbackContext& context) = 0;
  virtual void OnResetCar(const CallbackContext& context) = 0;
  virtual void OnChangeView(const CallbackContext& context) = 0;
  virtual void OnViewDelta(const CallbackContext& context) = 0;
  virtual void OnConnectTrailer(const CallbackContext& context) = 0;
};

class P1Input;

/// A view of the map "Input" of one P1Input. Cheap to copy; valid while its P1Input lives.
/// The action accessors give nullptr once the collection is disposed.
class InputActions {
 public:
  explicit InputActions(P1Input& wrapper) : m_Wrapper(&wrapper) {}

  InputAction* Acceleration() const;
  InputAction* BrakeReverse() const;
  InputAction* Steer() const;
  InputAction* HandBrake() const;
  InputAction* NextGear() const;
  InputAction* PrevGear() const;
  InputAction* Lights() const;
  InputAction* LeftTurnSignal() const;
  InputAction* RightTurnSignal() const;
  InputAction* Alarm() const;
  InputAction* ResetCar() const;
  InputAction* ChangeView() const;
  InputAction* ViewDelta() const;
  InputAction* ConnectTrailer() const;

  /// The map "Input"; nullptr once disposed.
  InputActionMap* Get() const;
  operator InputActionMap*() const { return Get(); }
  void Enable();
  void Disable();
  bool enabled() const;
  /// Detaches the handlers attached before (if any) from all three notifications of every
  /// action, then attaches `instance`'s (unless it is nullptr), action by action in order.
  void SetCallbacks(IInputActions* instance);

 private:
  P1Input* m_Wrapper;
};

class P1Input {
 public:
  static constexpr int kActionCount = 14;

  /// The action asset's definition, under the content folder.
  static constexpr const char* kDefinitionPath = "input/P1Input.json";

  /// Builds the asset from the definition in the content folder and finds the map and its
  /// actions. A missing or broken definition is logged (naming the file) and leaves valid()
  /// false.
  explicit P1Input(const std::string& contentDir);
  ~P1Input();
  P1Input(const P1Input&) = delete;
  P1Input& operator=(const P1Input&) = delete;

  bool valid() const { return m_Input != nullptr; }
  InputActionAsset* asset() const { return asset_.get(); }
  /// Destroys the asset (without raising anything); the collection is empty afterwards.
  void Dispose();

  const std::optional<InputBinding>& bindingMask() const;
  void SetBindingMask(std::optional<InputBinding> mask);
  const std::optional<std::vector<InputDevice*>>& devices() const;
  void SetDevices(std::optional<std::vector<InputDevice*>> devices);
  const std::vector<InputControlScheme>& controlSchemes() const;
  bool Contains(const InputAction* action) const;

  /// The asset's actions in map order.
  const std::vector<InputAction*>& actions() const { return actions_; }
  std::vector<InputAction*>::const_iterator begin() const { return actions_.begin(); }
  std::vector<InputAction*>::const_iterator end() const { return actions_.end(); }

  void Enable();
  void Disable();

  InputActions Input() { return InputActions(*this); }
  /// The schemes named "Gamepad" and "Keyboard"; looked up by name once, then cached.
  const InputControlScheme& GamepadScheme();
  const InputControlScheme& KeyboardScheme();

 private:
  friend class InputActions;
  using HandlerIds = std::array<ActionNotification::HandlerId, 3>;

  std::unique_ptr<InputActionAsset> asset_;
  InputActionMap* m_Input = nullptr;
  IInputActions* m_InputActionsCallbackInterface = nullptr;
  InputAction* m_Input_Acceleration = nullptr;
  InputAction* m_Input_BrakeReverse = nullptr;
  InputAction* m_Input_Steer = nullptr;
  InputAction* m_Input_HandBrake = nullptr;
  InputAction* m_Input_NextGear = nullptr;
  InputAction* m_Input_PrevGear = nullptr;
  InputAction* m_Input_Lights = nullptr;
  InputAction* m_Input_LeftTurnSignal = nullptr;
  InputAction* m_Input_RightTurnSignal = nullptr;
  InputAction* m_Input_Alarm = nullptr;
  InputAction* m_Input_ResetCar = nullptr;
  InputAction* m_Input_ChangeView = nullptr;
  InputAction* m_Input_ViewDelta = nullptr;
  InputAction* m_Input_ConnectTrailer = nullptr;
  int m_GamepadSchemeIndex = -1;
  int m_KeyboardSchemeIndex = -1;

  std::vector<InputAction*> actions_;
  std::array<HandlerIds, kActionCount> callbackIds_{};
};

}  // namespace wf
