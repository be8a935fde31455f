/*
 * Builds the controls of each device kind, finds them by name and reads their values. Scalar
 * controls store a number, while a vector is computed from its x, y and z children whenever it is
 * read. Constructors create controls through Add and keep pointers to those they need later. After
 * a Write the context calls OnControlWritten, where a keyboard works out anyKey and a gamepad its
 * d-pad axes, and both hand the result back through WriteDerived before the actions run. Touch
 * slots sit beside the controls and are filled by the context.
 */
#include "platform/input/input_device.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_context.h"
#include "platform/log/log.h"

namespace wf {

namespace {

// Folds only the ASCII letters A to Z, independent of the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The order here becomes the order of the keyboard's controls. The names are also what bindings
// and Key() look up, so renaming one breaks paths that use it.
std::vector<std::string> BuildKeyNames() {
  std::vector<std::string> k;
  for (char c = 'a'; c <= 'z'; ++c) k.push_back(std::string(1, c));
  for (int i = 0; i <= 9; ++i) k.push_back("digit" + std::to_string(i));
  for (int i = 1; i <= 12; ++i) k.push_back("f" + std::to_string(i));
  for (int i = 0; i <= 9; ++i) k.push_back("numpad" + std::to_string(i));
  const char* rest[] = {
      "space",          "enter",        "escape",      "tab",          "backspace",   "backquote",
      "quote",          "semicolon",    "comma",       "period",       "slash",       "backslash",
      "leftBracket",    "rightBracket", "minus",       "equals",       "upArrow",     "downArrow",
      "leftArrow",      "rightArrow",   "leftShift",   "rightShift",   "leftCtrl",    "rightCtrl",
      "leftAlt",        "rightAlt",     "leftMeta",    "rightMeta",    "contextMenu", "capsLock",
      "numLock",        "scrollLock",   "printScreen", "pause",        "insert",      "delete",
      "home",           "end",          "pageUp",      "pageDown",     "numpadPlus",  "numpadMinus",
      "numpadMultiply", "numpadDivide", "numpadEnter", "numpadPeriod", "numpadEquals"};
  for (const char* r : rest) k.push_back(r);
  return k;
}

}  // namespace

const char* DeviceLayoutName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Keyboard:
      return "Keyboard";
    case DeviceKind::Mouse:
      return "Mouse";
    case DeviceKind::Gamepad:
      return "Gamepad";
    case DeviceKind::Touchscreen:
      return "Touchscreen";
    case DeviceKind::Accelerometer:
      return "Accelerometer";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// Compares against DeviceLayoutName, so the two cannot disagree on spelling, but a new kind must
// be added to this list as well as to that switch. out is left alone when nothing matches.
bool ParseDeviceLayout(std::string_view name, DeviceKind& out) {
  for (DeviceKind k : {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::Gamepad, DeviceKind::Touchscreen,
                       DeviceKind::Accelerometer}) {
    if (EqualsNoCase(name, DeviceLayoutName(k))) {
      out = k;
      return true;
    }
  }
  return false;
}

// --- InputControl ---------------------------------------------------------------------------

InputControl::InputControl(InputDevice& device, std::string name, ControlType type, InputControl* parent)
    : device_(&device), name_(std::move(name)), type_(type), parent_(parent) {}

// name_ already includes the parents, so a stick axis gives "<Gamepad>/leftStick/x", the form
// ControlPath::Parse accepts.
std::string InputControl::path() const { return std::string("<") + device_->layout() + ">/" + name_; }

// Looks at direct children only and compares the part after the last slash: "x" finds
// "primaryTouch/position/x" when asked on the position control, but not on primaryTouch.
InputControl* InputControl::Child(std::string_view shortName) const {
  for (InputControl* c : children_) {
    std::string_view n = c->name();
    const size_t slash = n.rfind('/');
    if (slash != std::string_view::npos) n = n.substr(slash + 1);
    if (EqualsNoCase(n, shortName)) return c;
  }
  return nullptr;
}

// A vector gives its length, which is never negative; a button or axis gives its stored value with
// the sign kept.
float InputControl::ReadValue() const {
  if (type_ == ControlType::Vector2 || type_ == ControlType::Vector3) return Magnitude();
  return value_;
}

// A scalar control lands in x with y at 0, so callers need not check the type. A three-axis
// control loses its z here.
Vec2 InputControl::ReadVec2() const {
  if (type_ == ControlType::Vector2 || type_ == ControlType::Vector3) {
    const InputControl* x = Child("x");
    const InputControl* y = Child("y");
    return {x ? x->value_ : 0.0f, y ? y->value_ : 0.0f};
  }
  return {value_, 0.0f};
}

Vec3 InputControl::ReadVec3() const {
  if (type_ == ControlType::Vector2 || type_ == ControlType::Vector3) {
    const InputControl* z = Child("z");
    const Vec2 v = ReadVec2();
    return {v.x, v.y, z ? z->value_ : 0.0f};
  }
  return {value_, 0.0f, 0.0f};
}

// The size of the deflection without its sign, which WriteRaw compares with kPressPoint. A vector
// at (3, 4) gives 5 and an axis at -0.6 gives 0.6, so an axis can count as pressed in either
// direction.
float InputControl::Magnitude() const {
  if (type_ == ControlType::Vector2 || type_ == ControlType::Vector3) {
    const Vec3 v = ReadVec3();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  }
  return std::fabs(value_);
}

bool InputControl::WasPressedThisFrame() const {
  // Stamp 0 means never. Without the first test, an untouched control would report a press before
  // the first update, when the count is also 0.
  return pressedUpdate != 0 && pressedUpdate == device_->context().updateCount();
}

bool InputControl::WasReleasedThisFrame() const {
  return releasedUpdate != 0 && releasedUpdate == device_->context().updateCount();
}

// --- InputDevice ----------------------------------------------------------------------------

InputDevice::InputDevice(InputContext& context, DeviceKind kind, int id, std::string displayName)
    : context_(&context), kind_(kind), id_(id), displayName_(std::move(displayName)) {}

InputDevice::~InputDevice() = default;

InputControl& InputDevice::Add(std::string name, ControlType type, InputControl* parent) {
  // A child takes its parent's full name as a prefix, so nesting gives names like
  // "primaryTouch/position/x".
  std::string full = parent ? parent->name() + "/" + name : std::move(name);
  controls_.push_back(std::make_unique<InputControl>(*this, std::move(full), type, parent));
  // The reference stays valid as controls_ grows, because the vector holds pointers. Devices rely
  // on this when they store control pointers.
  InputControl& c = *controls_.back();
  if (parent) parent->AddChild(&c);
  return c;
}

InputControl& InputDevice::AddVector2(std::string name, ControlType childType) {
  InputControl& v = Add(std::move(name), ControlType::Vector2);
  Add("x", childType, &v);
  Add("y", childType, &v);
  return v;
}

void InputDevice::AddAlias(std::string alias, InputControl& control) {
  aliases_.emplace_back(std::move(alias), &control);
  // Children of an aliased vector are reachable under the alias too ("delta/x").
  for (InputControl* c : control.children()) {
    const std::string& n = c->name();
    aliases_.emplace_back(aliases_.back().first + n.substr(control.name().size()), c);
  }
}

// Real names are tried before aliases, so an alias cannot hide a control. Both scans ignore case
// and the first match wins.
InputControl* InputDevice::TryGetControl(std::string_view name) const {
  for (const auto& c : controls_) {
    if (EqualsNoCase(c->name(), name)) return c.get();
  }
  for (const auto& [alias, c] : aliases_) {
    if (EqualsNoCase(alias, name)) return c;
  }
  return nullptr;
}

// --- Keyboard -------------------------------------------------------------------------------

const std::vector<std::string>& Keyboard::KeyNames() {
  // Built on first use and kept for the whole program, so the returned reference does not expire.
  static const std::vector<std::string> names = BuildKeyNames();
  return names;
}

Keyboard::Keyboard(InputContext& context, int id, std::string displayName)
    : InputDevice(context, DeviceKind::Keyboard, id, std::move(displayName)) {
  for (const std::string& k : KeyNames()) Add(k, ControlType::Button);
  anyKey_ = &Add("anyKey", ControlType::Button);
  unknown_ = std::make_unique<InputControl>(*this, "", ControlType::Button, nullptr);
}

// Returns a usable control even for a wrong name, so callers need no null check. Each spelling is
// logged once, since a key polled every frame would flood the log; "Foo" and "foo" count as two
// spellings.
const InputControl& Keyboard::Key(std::string_view name) const {
  if (InputControl* c = TryGetControl(name)) return *c;
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.emplace_back(name);
    log::Warning("[Keyboard] Unknown key \"{0}\"", name);
  }
  return *unknown_;
}

// anyKey is 1 while at least one key is past the press point. Pressing b while a is held leaves it
// at 1, so it gives no second press, and it drops only when the last key is released. The first
// line keeps a direct write to anyKey from being overwritten at once.
void Keyboard::OnControlWritten(InputControl& control) {
  if (&control == anyKey_) return;
  float any = 0.0f;
  for (const auto& c : controls()) {
    if (c.get() != anyKey_ && c->raw() >= InputControl::kPressPoint) {
      any = 1.0f;
      break;
    }
  }
  if (anyKey_->raw() != any) context().WriteDerived(*anyKey_, any);
}

// --- Mouse ----------------------------------------------------------------------------------

Mouse::Mouse(InputContext& context, int id, std::string displayName)
    : InputDevice(context, DeviceKind::Mouse, id, std::move(displayName)) {
  // The context zeroes delta and scroll at the start of each update, while position keeps its
  // value.
  position_ = &AddVector2("position");
  delta_ = &AddVector2("delta");
  scroll_ = &AddVector2("scroll");
  left_ = &Add("leftButton", ControlType::Button);
  right_ = &Add("rightButton", ControlType::Button);
  middle_ = &Add("middleButton", ControlType::Button);
}

// --- Gamepad --------------------------------------------------------------------------------

Gamepad::Gamepad(InputContext& context, int id, std::string displayName)
    : InputDevice(context, DeviceKind::Gamepad, id, std::move(displayName)) {
  leftStick_ = &AddVector2("leftStick");
  rightStick_ = &AddVector2("rightStick");
  Add("leftTrigger", ControlType::Axis);
  Add("rightTrigger", ControlType::Axis);
  for (const char* b : {"leftShoulder", "rightShoulder", "buttonSouth", "buttonEast", "buttonWest",
                        "buttonNorth", "leftStickPress", "rightStickPress", "start", "select"}) {
    Add(b, ControlType::Button);
  }
  dpad_ = &AddVector2("dpad");
  // The four buttons share the d-pad vector with its x and y axes. The vector's value is read from
  // the axes alone, which OnControlWritten keeps in step with the buttons.
  for (const char* d : {"up", "down", "left", "right"}) Add(d, ControlType::Button, dpad_);
  unknown_ = std::make_unique<InputControl>(*this, "", ControlType::Button, nullptr);
}

// The request is stored and its serial raised even if nothing plays it, so two equal requests
// still differ. The result is true only if a sink is set, the pad is connected and the sink
// accepts.
bool Gamepad::Rumble(float low, float high, int milliseconds) {
  // The finite test comes first because clamp would pass a NaN through. So 1.7 becomes 1, -0.2
  // becomes 0 and NaN becomes 0.
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  rumble_.low = unit(low);
  rumble_.high = unit(high);
  rumble_.milliseconds = std::max(0, milliseconds);
  ++rumble_.serial;
  return rumbleSink && connected() && rumbleSink(rumble_);
}

bool LayoutHasControl(DeviceKind kind, std::string_view control) {
  if (control.empty()) return false;
  // A throwaway device of the layout; its context is restored as the current one after.
  InputContext scratch;
  // Declared after scratch, so the device is destroyed first, while the context it points to still
  // exists.
  std::unique_ptr<InputDevice> d;
  switch (kind) {
    case DeviceKind::Keyboard:
      // The key list and anyKey are all a keyboard has, so no device needs to be built.
      for (const std::string& n : Keyboard::KeyNames())
        if (EqualsNoCase(n, control)) return true;
      return EqualsNoCase(control, "anyKey");
    case DeviceKind::Mouse:
      d = std::make_unique<Mouse>(scratch, 0, "probe");
      break;
    case DeviceKind::Gamepad:
      d = std::make_unique<Gamepad>(scratch, 0, "probe");
      break;
    case DeviceKind::Touchscreen:
      d = std::make_unique<Touchscreen>(scratch, 0, "probe");
      break;
    case DeviceKind::Accelerometer:
      d = std::make_unique<Accelerometer>(scratch, 0, "probe");
      break;
  }
  // Aliases count as well: "press" is accepted for a touchscreen.
  return d && d->TryGetControl(control) != nullptr;
}

const InputControl& Gamepad::Button(std::string_view name) const {
  if (InputControl* c = TryGetControl(name)) return *c;
  // Unlike Keyboard::Key, an unknown name is not logged.
  return *unknown_;
}

// Right and up count as +1, left and down as -1. Up with right gives (1, 1), which is not scaled
// to length 1, and left with right cancel to 0. Writes to the axes themselves leave at the type
// test, so they stay until a d-pad button changes.
void Gamepad::OnControlWritten(InputControl& control) {
  // The d-pad's axes follow its four buttons.
  if (control.parent() != dpad_ || control.type() != ControlType::Button) return;
  auto v = [&](const char* n) { return dpad_->Child(n)->raw() >= InputControl::kPressPoint ? 1.0f : 0.0f; };
  const float x = v("right") - v("left");
  const float y = v("up") - v("down");
  InputControl* cx = dpad_->Child("x");
  InputControl* cy = dpad_->Child("y");
  if (cx->raw() != x) context().WriteDerived(*cx, x);
  if (cy->raw() != y) context().WriteDerived(*cy, y);
}

// --- Touchscreen ----------------------------------------------------------------------------

Touchscreen::Touchscreen(InputContext& context, int id, std::string displayName)
    : InputDevice(context, DeviceKind::Touchscreen, id, std::move(displayName)) {
  // This button has children, so InputContext::Write refuses it; the context fills the leaves
  // below it from the primary touch slot.
  InputControl& primary = Add("primaryTouch", ControlType::Button);
  primaryPosition = &Add("position", ControlType::Vector2, &primary);
  Add("x", ControlType::Axis, primaryPosition);
  Add("y", ControlType::Axis, primaryPosition);
  primaryDelta = &Add("delta", ControlType::Vector2, &primary);
  Add("x", ControlType::Axis, primaryDelta);
  Add("y", ControlType::Axis, primaryDelta);
  primaryPress = &Add("press", ControlType::Button, &primary);
  // The aliases give short names to the nested controls, so "press" finds "primaryTouch/press".
  AddAlias("position", *primaryPosition);
  AddAlias("delta", *primaryDelta);
  AddAlias("press", *primaryPress);
}

// Ended and canceled touches are included until the next BeginUpdate frees them. The pointers lead
// into the slots, which are reused, so keep the touchId and not the pointer across updates.
std::vector<const Touch*> Touchscreen::touches() const {
  std::vector<const Touch*> out;
  for (const Touch& t : slots_) {
    if (t.phase != TouchPhase::None) out.push_back(&t);
  }
  return out;
}

const Touch* Touchscreen::FindTouch(int touchId) const {
  for (const Touch& t : slots_) {
    // The phase is tested too, so a free slot cannot match by its leftover id.
    if (t.phase != TouchPhase::None && t.touchId == touchId) return &t;
  }
  return nullptr;
}

// May return a touch that has just ended, so callers that need a finger still down must also ask
// IsInProgress.
const Touch* Touchscreen::primaryTouch() const {
  if (primarySlot < 0 || slots_[primarySlot].phase == TouchPhase::None) return nullptr;
  return &slots_[primarySlot];
}

int Touchscreen::touchCountInProgress() const {
  int n = 0;
  // Counts fingers that are down, so the result can be lower than the size of touches() in the
  // update where one lifts.
  for (const Touch& t : slots_) n += t.IsInProgress() ? 1 : 0;
  return n;
}

// --- Accelerometer --------------------------------------------------------------------------

Accelerometer::Accelerometer(InputContext& context, int id, std::string displayName)
    : InputDevice(context, DeviceKind::Accelerometer, id, std::move(displayName)) {
  // InputContext::SetAcceleration finds these controls by name and uses them without a null check,
  // so the names must stay in step.
  acceleration_ = &Add("acceleration", ControlType::Vector3);
  Add("x", ControlType::Axis, acceleration_);
  Add("y", ControlType::Axis, acceleration_);
  Add("z", ControlType::Axis, acceleration_);
}

}  // namespace wf
