/*
 * Builds a table with a keyboard and a gamepad cell for each action, and rebinds an action after
 * its cell is clicked. Build makes the rows and ends in Refresh, which copies the current bindings
 * from PlayerBindings into the cells. A click runs Listen, which arms the capture; Update then
 * polls PressedControl each frame until enough controls are collected, passes them to
 * PlayerBindings::Set and refreshes. A non-empty listenAction_ is what marks a capture as running,
 * and StopListening ends it.
 */
#include "frontend/controls_screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "frontend/menu_widgets.h"
#include "input/player_bindings.h"
#include "platform/input/input_context.h"
#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace wf {

namespace {

// Fits a phone held sideways: its screen is under 1000 canvas units tall.
constexpr float kFirstRow = 160, kRowStep = 47;
constexpr Vec2 kKeyboardCell{-20, 0}, kGamepadCell{390, 0};

// Only picks the word "stick" for the prompt. PressedControl tests the same two names itself, so a
// further axis action has to be added in both places.
bool IsAxisAction(const std::string& action) { return action == "Steer" || action == "ViewDelta"; }

// With `pairs`, every second path is joined to the one before it by a slash: four paths a, b, c, d
// read "a / b, c / d", otherwise "a, b, c, d". An empty list gives "-", so an unbound cell still
// shows something.
std::string Join(const std::vector<std::string>& paths, bool pairs) {
  std::string out;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += pairs && i % 2 == 1 ? " / " : ", ";
    out += ControlDisplayName(paths[i]);
  }
  return out.empty() ? std::string("-") : out;
}

Text* AddLabel(Object* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
               float fontSize, bool bold, const Color& colour) {
  Object* o = CreateObject(name, parent);
  RectTransform* r = o->AddComponent<RectTransform>();
  r->SetAnchorMin({0.5f, 1});
  r->SetAnchorMax({0.5f, 1});
  r->SetPivot({0.5f, 0.5f});
  // Callers give y as the distance down from the parent's top edge, while anchored positions grow
  // upwards, hence the sign change: a y of 160 becomes -160.
  r->SetAnchoredPosition({pos.x, -pos.y});
  r->SetSizeDelta(size);
  Text* t = o->AddComponent<Text>();
  t->SetText(text);
  t->SetFontSize(fontSize);
  t->SetBold(bold);
  t->SetAlignment(TextAnchor::MiddleLeft);
  t->SetColor(colour);
  t->SetOutlineColor(menu_look::kOutline);
  t->SetOutlineWidth(1.5f);
  return t;
}

}  // namespace

// The first string is the action's name, used to look up and set bindings; the second is only
// shown. The order here is the order of the rows and of the actions named in a conflict.
const std::vector<std::pair<const char*, const char*>>& ControlsScreen::Actions() {
  static const std::vector<std::pair<const char*, const char*>> actions = {
      {"Acceleration", "Accelerate"},
      {"BrakeReverse", "Brake / reverse"},
      {"Steer", "Steer"},
      {"HandBrake", "Hand brake"},
      {"NextGear", "Gear up"},
      {"PrevGear", "Gear down"},
      {"Lights", "Lights"},
      {"LeftTurnSignal", "Left signal"},
      {"RightTurnSignal", "Right signal"},
      {"Alarm", "Hazard lights"},
      {"ResetCar", "Reset car"},
      {"ChangeView", "Change view"},
      {"ViewDelta", "Look around"},
      {"ConnectTrailer", "Trailer"}};
  return actions;
}

// Meant to be called once, as rows_ is only ever appended to.
void ControlsScreen::Build() {
  Object* page = &object();
  MakeLabel(page, "Title", "Controls", 44, 1, -56, 70, 24, true);
  AddLabel(page, "ActionHeader", "Action", {-440, 112}, {300, 40}, 24, true, menu_look::kMuted);
  AddLabel(page, "KeyboardHeader", "Keyboard", {kKeyboardCell.x, 112}, {420, 40}, 24, true, menu_look::kMuted)
      ->SetAlignment(TextAnchor::MiddleCenter);
  AddLabel(page, "GamepadHeader", "Gamepad", {kGamepadCell.x, 112}, {340, 40}, 24, true, menu_look::kMuted)
      ->SetAlignment(TextAnchor::MiddleCenter);
  float y = kFirstRow;
  for (const auto& [action, shown] : Actions()) {
    Object* rowObject = CreateObject(action, page);
    RectTransform* r = rowObject->AddComponent<RectTransform>();
    // The row object covers the whole page, so a y inside it is measured from the page's top, just
    // as for the headers.
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetSizeDelta({0, 0});
    AddLabel(rowObject, "Name", shown, {-440, y}, {300, 42}, 24, false, menu_look::kText);
    Row row;
    row.action = action;
    // The click handlers run long after this loop, so each keeps its own copy of the name.
    const std::string a = action;
    row.keyboard = MakeButton(rowObject, "Keyboard", "", {kKeyboardCell.x, y}, {420, 42},
                              [this, a] { Listen(a, DeviceKind::Keyboard); });
    row.gamepad = MakeButton(rowObject, "Gamepad", "", {kGamepadCell.x, y}, {340, 42},
                             [this, a] { Listen(a, DeviceKind::Gamepad); });
    // Pointer movement is not a key: the mouse stays the mouse.
    if (a == "ViewDelta") row.keyboard->SetInteractable(false);
    rows_.push_back(row);
    y += kRowStep;
  }
  // After the 14 rows y is 160 + 14 * 47 = 818. The status line therefore sits at 824, the two
  // buttons at 882, and the page becomes 818 + 64 + 30 + 24 = 936 tall.
  status_ = MakeLabel(page, "Status", "", 24, 1, -(y + 6), 44, 40, false);
  MakeButton(page, "Defaults", "Restore defaults", {-190, y + 64}, {360, 60}, [this] {
    // Ends a running capture first, or the next key pressed would still be bound on top of the
    // restored defaults.
    StopListening();
    PlayerBindings::Of(engine()).ResetAll(engine());
    Refresh();
    SetStatus("The default bindings are back", false);
  });
  MakeButton(
      page, "Back", "Back", {190, y + 64}, {360, 60},
      [this] {
        StopListening();
        if (onBack) onBack();
      },
      true);
  // As tall as the table and its buttons.
  if (RectTransform* r = RectOf(*page)) r->SetSizeDelta({r->SizeDelta().x, y + 64 + 30 + 24});
  Refresh();
}

// Also rewrites the status line, so a caller with a message of its own must set it after this
// call.
void ControlsScreen::Refresh() {
  PlayerBindings& b = PlayerBindings::Of(engine());
  // Controls bound to more than one action, each with those actions in table order.
  std::vector<std::pair<std::string, std::vector<std::string>>> shared;
  auto shownName = [](const std::string& action) {
    for (const auto& [a, shown] : Actions())
      if (action == a) return std::string(shown);
    return action;
  };
  for (Row& row : rows_) {
    for (DeviceKind kind : {DeviceKind::Keyboard, DeviceKind::Gamepad}) {
      Button* cell = (kind == DeviceKind::Keyboard ? row.keyboard : row.gamepad).Get();
      if (!cell) continue;
      std::vector<std::string> paths = b.PathsOf(row.action, kind);
      // An action without keyboard keys shows its mouse bindings in the keyboard column, as there
      // is no column for the mouse.
      if (kind == DeviceKind::Keyboard && paths.empty()) paths = b.PathsOf(row.action, DeviceKind::Mouse);
      bool clash = false;
      for (const std::string& p : paths) {
        if (b.ConflictsOf(row.action, p).empty()) continue;
        clash = true;
        // Rows are visited in table order, so a control shared by two actions gets its entry at
        // the first row and has the second action's name appended at the later one.
        auto it = std::find_if(shared.begin(), shared.end(), [&](const auto& e) { return e.first == p; });
        if (it == shared.end()) it = shared.insert(shared.end(), {p, {}});
        it->second.push_back(shownName(row.action));
      }
      if (Text* t = CaptionOf(cell)) {
        t->SetText(Join(paths, row.action == "Steer" && kind == DeviceKind::Keyboard));
        t->SetColor(clash ? menu_look::kWarning : menu_look::kText);
        t->SetFontSize(22);
      }
    }
  }
  if (shared.empty()) {
    SetStatus("Pick a binding and press the new key or button", false);
    return;
  }
  std::string text;
  // At most three controls are named to keep the line short: with five shared, three are listed
  // and " and 2 more" follows.
  for (size_t i = 0; i < shared.size() && i < 3; ++i) {
    std::string actions;
    for (const std::string& a : shared[i].second) actions += (actions.empty() ? "" : ", ") + a;
    text += fmt::format("{0}{1} does {2}", i ? "; " : "", ControlDisplayName(shared[i].first), actions);
  }
  if (shared.size() > 3) text += fmt::format(" and {0} more", shared.size() - 3);
  SetStatus(text, true);
}

void ControlsScreen::SetStatus(const std::string& text, bool warning) {
  if (Text* t = status_.Get()) {
    t->SetText(text);
    t->SetColor(warning ? menu_look::kWarning : menu_look::kMuted);
  }
}

std::string ControlsScreen::Status() const { return status_ ? status_->GetText() : std::string(); }

// Calling this during a capture switches to the new cell and drops the keys collected so far.
void ControlsScreen::Listen(const std::string& action, DeviceKind device) {
  listenAction_ = action;
  listenDevice_ = device;
  // Steering keys come in pairs: left, then right.
  needed_ = action == "Steer" && device == DeviceKind::Keyboard ? 2 : 1;
  captured_.clear();
  listenFrom_ = engine().GetTime().FrameCount() + 1;  // not the confirm that chose the cell
  // Undone only in StopListening, so a capture has to end there or navigation stays suspended.
  if (EventSystem* e = EventSystem::Current()) e->SuspendNavigation(true);
  std::string shown = action;
  for (const auto& [a, s] : Actions())
    if (action == a) shown = s;
  const char* what = device == DeviceKind::Keyboard ? "key" : (IsAxisAction(action) ? "stick" : "button");
  SetStatus(needed_ == 2 ? fmt::format("Press the key for steering left (Backspace cancels)")
                         : fmt::format("Press the {0} for {1} (Backspace cancels)", what, shown),
            false);
}

// Does nothing when no capture runs, which lets the buttons, OnDisable and GameMenus::Open call it
// freely.
void ControlsScreen::StopListening() {
  if (listenAction_.empty()) return;
  listenAction_.clear();
  captured_.clear();
  if (EventSystem* e = EventSystem::Current()) e->SuspendNavigation(false);
}

// Returns the first match in list order, so two keys going down in the same frame yield one path.
// Sticks are judged by how far they are pushed now, not by a change in this frame.
std::string ControlsScreen::PressedControl(DeviceKind device) const {
  InputSystem* input = InputSystem::Current();
  if (!input) return {};
  if (device == DeviceKind::Keyboard) {
    Keyboard* kb = input->keyboard();
    if (!kb) return {};
    for (const std::string& key : Keyboard::KeyNames()) {
      // Escape leaves the level and F12 takes pictures: neither can drive.
      if (key == "escape" || key == "f12" || key == "backspace") continue;
      if (kb->WasPressedThisFrame(key)) return "<Keyboard>/" + key;
    }
    return {};
  }
  for (Gamepad* pad : input->gamepads()) {
    if (!pad->connected()) continue;
    // Steering takes a single horizontal axis, pushed either way: a reading of -0.7 counts as much
    // as 0.7. Buttons are not considered for it.
    if (listenAction_ == "Steer") {
      for (const char* axis : {"leftStick/x", "rightStick/x"})
        if (std::fabs(pad->Button(axis).ReadValue()) >= 0.6f) return std::string("<Gamepad>/") + axis;
      continue;
    }
    // Looking around needs both directions, so the whole stick is bound. Its length is tested: x
    // 0.5 with y 0.4 gives about 0.64 and passes.
    if (listenAction_ == "ViewDelta") {
      if (pad->leftStick().Magnitude() >= 0.6f) return "<Gamepad>/leftStick";
      if (pad->rightStick().Magnitude() >= 0.6f) return "<Gamepad>/rightStick";
      continue;
    }
    // "start" is left out because GameMenus uses it to open and close the menus.
    for (const char* b : {"buttonSouth", "buttonEast", "buttonWest", "buttonNorth", "leftShoulder",
                          "rightShoulder", "leftTrigger", "rightTrigger", "leftStickPress", "rightStickPress",
                          "select", "dpad/up", "dpad/down", "dpad/left", "dpad/right"})
      if (pad->Button(b).WasPressedThisFrame()) return std::string("<Gamepad>/") + b;
  }
  return {};
}

void ControlsScreen::Update() {
  if (listenAction_.empty() || engine().GetTime().FrameCount() < listenFrom_) return;
  InputSystem* input = InputSystem::Current();
  if (Keyboard* kb = input ? input->keyboard() : nullptr; kb && kb->WasPressedThisFrame("backspace")) {
    StopListening();
    // Refresh comes before the message, which it would otherwise overwrite.
    Refresh();
    SetStatus("Nothing changed", false);
    return;
  }
  const std::string path = PressedControl(listenDevice_);
  if (path.empty()) return;
  // For keyboard steering the first key lands at index 0 (left) and the capture stays armed; the
  // second, at index 1 (right), completes it.
  captured_.push_back(path);
  if (static_cast<int>(captured_.size()) < needed_) {
    SetStatus("Now the key for steering right", false);
    return;
  }
  // Copied before StopListening, which clears listenAction_ and captured_.
  const std::string action = listenAction_;
  const DeviceKind device = listenDevice_;
  BindingOverride o{action, device, captured_};
  StopListening();
  std::string error;
  const bool ok = PlayerBindings::Of(engine()).Set(engine(), o, &error);
  Refresh();
  // When Set refuses the binding, its error replaces the line Refresh has just written.
  if (!ok) SetStatus(error, true);
  // The focus stays on the cell just changed.
  for (Row& row : rows_)
    if (row.action == action)
      if (EventSystem* e = EventSystem::Current())
        e->SetSelected(device == DeviceKind::Keyboard ? &row.keyboard->object() : &row.gamepad->object());
}

}  // namespace wf
