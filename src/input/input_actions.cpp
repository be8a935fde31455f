/*
 * Loads the driving controls' definition, keeps pointers to its map and fourteen actions, and
 * connects one handler object to them. The constructor ends in one of two states: everything was
 * found, or the collection is empty. P1Input forwards its calls to the asset and answers with
 * empty values without one; InputActions is a view whose only state is its pointer to the P1Input,
 * where the attached handler and its notification ids live. The order of kSlots is shared by the
 * constructor's field table, Fields and callbackIds_, which are matched purely by index.
 */
#include "input/input_actions.h"

#include "platform/log/log.h"
#include "platform/store/text_file.h"

namespace wf {

namespace {

using Handler = void (IInputActions::*)(const CallbackContext&);

// Pairs an action's name with its handler; the handler is a pointer to a virtual member, so a call
// through it reaches the override of the attached instance.
struct ActionSlot {
  const char* name;
  Handler handler;
};

// The map's actions in order, with the handler of each.
constexpr ActionSlot kSlots[P1Input::kActionCount] = {
    {"Acceleration", &IInputActions::OnAcceleration},
    {"BrakeReverse", &IInputActions::OnBrakeReverse},
    {"Steer", &IInputActions::OnSteer},
    {"HandBrake", &IInputActions::OnHandBrake},
    {"NextGear", &IInputActions::OnNextGear},
    {"PrevGear", &IInputActions::OnPrevGear},
    {"Lights", &IInputActions::OnLights},
    {"LeftTurnSignal", &IInputActions::OnLeftTurnSignal},
    {"RightTurnSignal", &IInputActions::OnRightTurnSignal},
    {"Alarm", &IInputActions::OnAlarm},
    {"ResetCar", &IInputActions::OnResetCar},
    {"ChangeView", &IInputActions::OnChangeView},
    {"ViewDelta", &IInputActions::OnViewDelta},
    {"ConnectTrailer", &IInputActions::OnConnectTrailer},
};

const InputControlScheme& NoScheme() {
  static const InputControlScheme none;
  return none;
}

}  // namespace

// The action fields in the map's order.
static std::array<InputAction*, P1Input::kActionCount> Fields(const P1Input& p);

P1Input::P1Input(const std::string& contentDir) {
  // An empty folder leaves the path relative to the working directory; "content" gives
  // "content/input/P1Input.json".
  const std::string path = contentDir.empty() ? kDefinitionPath : contentDir + "/" + kDefinitionPath;
  std::string text, error;
  if (ReadTextFile(path, text, error) != TextFileStatus::Ok) {
    log::Error("[P1Input] The action definition {0} cannot be read: {1}", path, error);
    return;
  }
  asset_ = InputActionAsset::FromJson(text, &error);
  if (!asset_) {
    log::Error("[P1Input] The action definition {0} does not load: {1}", path, error);
    return;
  }
  m_Input = asset_->FindActionMap("Input");
  // Must list the fields in the order of kSlots, because the loop below stores the action named by
  // slot i through entry i; a swapped pair would send one control to another's handler.
  InputAction** fields[kActionCount] = {
      &m_Input_Acceleration,    &m_Input_BrakeReverse,  &m_Input_Steer,    &m_Input_HandBrake,
      &m_Input_NextGear,        &m_Input_PrevGear,      &m_Input_Lights,   &m_Input_LeftTurnSignal,
      &m_Input_RightTurnSignal, &m_Input_Alarm,         &m_Input_ResetCar, &m_Input_ChangeView,
      &m_Input_ViewDelta,       &m_Input_ConnectTrailer};
  bool complete = m_Input != nullptr;
  for (int i = 0; i < kActionCount && m_Input; ++i) {
    *fields[i] = m_Input->FindAction(kSlots[i].name);
    // The search goes on after a missing action, so the log names each one that is absent.
    if (!*fields[i]) {
      log::Error("[P1Input] The map \"Input\" has no action \"{0}\"", kSlots[i].name);
      complete = false;
    }
  }
  // SetCallbacks dereferences the actions without testing them, so a half-filled collection is
  // emptied here and valid() turns false.
  if (!complete) {
    log::Error("[P1Input] The action definition lacks the map \"Input\" or one of its actions");
    Dispose();
    return;
  }
  actions_ = asset_->actions();
}

P1Input::~P1Input() = default;

void P1Input::Dispose() {
  // The map and action pointers were found through the asset, so they are cleared along with it.
  // The handler ids are forgotten without Remove, as the actions they belong to are gone.
  asset_.reset();
  m_Input = nullptr;
  m_InputActionsCallbackInterface = nullptr;
  for (InputAction** f :
       {&m_Input_Acceleration, &m_Input_BrakeReverse, &m_Input_Steer, &m_Input_HandBrake, &m_Input_NextGear,
        &m_Input_PrevGear, &m_Input_Lights, &m_Input_LeftTurnSignal, &m_Input_RightTurnSignal, &m_Input_Alarm,
        &m_Input_ResetCar, &m_Input_ChangeView, &m_Input_ViewDelta, &m_Input_ConnectTrailer}) {
    *f = nullptr;
  }
  actions_.clear();
  callbackIds_ = {};
}

// Returns a reference, so without an asset it needs an object that outlives the call; devices and
// controlSchemes do the same.
const std::optional<InputBinding>& P1Input::bindingMask() const {
  static const std::optional<InputBinding> none;
  return asset_ ? asset_->bindingMask() : none;
}

void P1Input::SetBindingMask(std::optional<InputBinding> mask) {
  if (asset_) asset_->SetBindingMask(std::move(mask));
}

const std::optional<std::vector<InputDevice*>>& P1Input::devices() const {
  static const std::optional<std::vector<InputDevice*>> none;
  return asset_ ? asset_->devices() : none;
}

void P1Input::SetDevices(std::optional<std::vector<InputDevice*>> devices) {
  if (asset_) asset_->SetDevices(std::move(devices));
}

const std::vector<InputControlScheme>& P1Input::controlSchemes() const {
  static const std::vector<InputControlScheme> none;
  return asset_ ? asset_->controlSchemes() : none;
}

bool P1Input::Contains(const InputAction* action) const { return asset_ && asset_->Contains(action); }

void P1Input::Enable() {
  if (asset_) asset_->Enable();
}

void P1Input::Disable() {
  if (asset_) asset_->Disable();
}

const InputControlScheme& P1Input::GamepadScheme() {
  if (!asset_) return NoScheme();
  // The index is kept between calls; while it is -1 the name is searched for again.
  if (m_GamepadSchemeIndex == -1) m_GamepadSchemeIndex = asset_->FindControlSchemeIndex("Gamepad");
  return m_GamepadSchemeIndex >= 0 ? asset_->controlSchemes()[size_t(m_GamepadSchemeIndex)] : NoScheme();
}

const InputControlScheme& P1Input::KeyboardScheme() {
  if (!asset_) return NoScheme();
  if (m_KeyboardSchemeIndex == -1) m_KeyboardSchemeIndex = asset_->FindControlSchemeIndex("Keyboard");
  return m_KeyboardSchemeIndex >= 0 ? asset_->controlSchemes()[size_t(m_KeyboardSchemeIndex)] : NoScheme();
}

// Reads the fields through the view, which takes a non-const P1Input; the cast only serves to
// build it, and nothing is changed. The list must stay in the order of kSlots.
static std::array<InputAction*, P1Input::kActionCount> Fields(const P1Input& p) {
  InputActions view(const_cast<P1Input&>(p));
  return {view.Acceleration(),    view.BrakeReverse(),  view.Steer(),    view.HandBrake(),
          view.NextGear(),        view.PrevGear(),      view.Lights(),   view.LeftTurnSignal(),
          view.RightTurnSignal(), view.Alarm(),         view.ResetCar(), view.ChangeView(),
          view.ViewDelta(),       view.ConnectTrailer()};
}

// --- InputActions ----------------------------------------------------------------------------

InputAction* InputActions::Acceleration() const { return m_Wrapper->m_Input_Acceleration; }
InputAction* InputActions::BrakeReverse() const { return m_Wrapper->m_Input_BrakeReverse; }
InputAction* InputActions::Steer() const { return m_Wrapper->m_Input_Steer; }
InputAction* InputActions::HandBrake() const { return m_Wrapper->m_Input_HandBrake; }
InputAction* InputActions::NextGear() const { return m_Wrapper->m_Input_NextGear; }
InputAction* InputActions::PrevGear() const { return m_Wrapper->m_Input_PrevGear; }
InputAction* InputActions::Lights() const { return m_Wrapper->m_Input_Lights; }
InputAction* InputActions::LeftTurnSignal() const { return m_Wrapper->m_Input_LeftTurnSignal; }
InputAction* InputActions::RightTurnSignal() const { return m_Wrapper->m_Input_RightTurnSignal; }
InputAction* InputActions::Alarm() const { return m_Wrapper->m_Input_Alarm; }
InputAction* InputActions::ResetCar() const { return m_Wrapper->m_Input_ResetCar; }
InputAction* InputActions::ChangeView() const { return m_Wrapper->m_Input_ChangeView; }
InputAction* InputActions::ViewDelta() const { return m_Wrapper->m_Input_ViewDelta; }
InputAction* InputActions::ConnectTrailer() const { return m_Wrapper->m_Input_ConnectTrailer; }

InputActionMap* InputActions::Get() const { return m_Wrapper->m_Input; }

void InputActions::Enable() {
  if (InputActionMap* m = Get()) m->Enable();
}

void InputActions::Disable() {
  if (InputActionMap* m = Get()) m->Disable();
}

bool InputActions::enabled() const { return Get() && Get()->enabled(); }

void InputActions::SetCallbacks(IInputActions* instance) {
  P1Input& w = *m_Wrapper;
  if (!w.valid()) return;
  const auto actions = Fields(w);
  // A non-null handler tells that callbackIds_ holds ids from an earlier call. They go first,
  // otherwise the old instance would go on being called and its ids would be overwritten.
  if (w.m_InputActionsCallbackInterface) {
    for (int i = 0; i < P1Input::kActionCount; ++i) {
      InputAction& a = *actions[size_t(i)];
      P1Input::HandlerIds& ids = w.callbackIds_[size_t(i)];
      a.started.Remove(ids[0]);
      a.performed.Remove(ids[1]);
      a.canceled.Remove(ids[2]);
      ids = {};
    }
  }
  // Stored before the null test, so that a call with nullptr records that nothing is attached.
  w.m_InputActionsCallbackInterface = instance;
  if (!instance) return;
  for (int i = 0; i < P1Input::kActionCount; ++i) {
    InputAction& a = *actions[size_t(i)];
    const Handler h = kSlots[i].handler;
    // Holds the instance as a plain pointer: it must outlive the attachment, or be detached with
    // SetCallbacks(nullptr) before it is destroyed. The three ids are stored in the order started,
    // performed, canceled, which the removal above repeats.
    auto call = [instance, h](const CallbackContext& c) { (instance->*h)(c); };
    P1Input::HandlerIds& ids = w.callbackIds_[size_t(i)];
    ids[0] = a.started.Add(call);
    ids[1] = a.performed.Add(call);
    ids[2] = a.canceled.Add(call);
  }
}

}  // namespace wf
