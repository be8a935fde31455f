// Input actions: named actions in maps, bound to device controls by path, built from a JSON
// action asset.
//
// Asset layout:
//   { "name": "P1Input",
//     "maps": [ { "name": "Input", "id": "...",
//                 "actions": [ { "name": "Steer", "type": "Value", "id": "...",
//                                "expectedControlType": "Axis", "processors": "",
//                                "interactions": "" } ],
//                 "bindings": [ { "name": "", "id": "...", "path": "<Keyboard>/a",
//                                 "interactions": "", "processors": "scale(factor=2)",
//                                 "groups": "Keyboard;Gamepad", "action": "Steer",
//                                 "isComposite": false, "isPartOfComposite": false } ] } ],
//     "controlSchemes": [ { "name": "Gamepad", "bindingGroup": "Gamepad",
//                           "devices": [ { "devicePath": "<Gamepad>", "isOptional": false,
//                                          "isOR": false } ] } ] }
//
// A composite binding ("1DAxis" with parts "negative"/"positive", "2DVector" with parts
// "up"/"down"/"left"/"right") is followed by its parts (isPartOfComposite, the part's name in
// "name"). An empty path binds nothing. Processors: "scale(factor=F)", "scaleVector2(x=X,y=Y)",
// "invert", "invertVector2(invertX=true,invertY=true)", "clamp(min=A,max=B)", separated by ';'.
//
// Phases. A "Value" action starts and performs when one of its controls leaves rest, performs
// on every further change and cancels, with the value 0, when all are back at rest. A "Button"
// action starts and performs when its control is pressed (0.5 and up) and cancels when it is
// released (below 0.375); a key already held when the action is enabled must be released
// first. A "PassThrough" action performs on every change, 0 included. Several controls bound to
// one action: the one actuated most drives it (its source control). Disabling an action that
// is in progress cancels it.
//
// Notifications are raised from the input update on the main thread, one at a time.
// Destroying an action raises nothing (not even a cancel); call Disable() first for that.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"

namespace wf {

class InputAction;
class InputActionMap;
class InputActionAsset;
class InputContext;
class InputControl;
class InputDevice;

enum class InputActionType { Value, Button, PassThrough };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };
const char* PhaseName(InputActionPhase phase);

/// What a notification hands its handler.
struct CallbackContext {
  InputAction* action = nullptr;
  InputActionPhase phase = InputActionPhase::Waiting;
  /// The control that drove the action (for a composite, its part actuated most); for a
  /// cancel, the control that drove it last.
  const InputControl* control = nullptr;
  /// Game time of the input update that raised it, seconds.
  double time = 0.0;
  Vec2 value;

  bool started() const { return phase == InputActionPhase::Started; }
  bool performed() const { return phase == InputActionPhase::Performed; }
  bool canceled() const { return phase == InputActionPhase::Canceled; }
  /// The device of the source control; nullptr when there is none.
  InputDevice* device() const;
  /// float: the axis or button value (a vector's x); Vec2: the vector ((v, 0) for an axis).
  template <class T>
  T ReadValue() const;
};
template <>
inline float CallbackContext::ReadValue<float>() const {
  return value.x;
}
template <>
inline Vec2 CallbackContext::ReadValue<Vec2>() const {
  return value;
}

/// An ordered list of handlers of one phase of one action. Adding or removing while it is
/// being raised is safe: a handler removed during a raise is not called any more, one added
/// is called from the next raise on.
class ActionNotification {
 public:
  using Handler = std::function<void(const CallbackContext&)>;
  using HandlerId = uint64_t;

  HandlerId Add(Handler handler);
  /// False when no handler had the id.
  bool Remove(HandlerId id);
  void Raise(const CallbackContext& context);
  size_t size() const;
  bool empty() const { return size() == 0; }

 private:
  struct Entry {
    HandlerId id;
    Handler handler;
  };
  std::vector<Entry> entries_;
  int raising_ = 0;
};

/// A processor applied to a binding's or an action's value, parsed from "scale(factor=2)".
struct InputProcessor {
  enum class Kind { Scale, ScaleVector2, Invert, InvertVector2, Clamp };
  Kind kind = Kind::Scale;
  float x = 1.0f, y = 1.0f;  // factors, inversion flags (1 = invert) or min/max
  Vec2 Apply(Vec2 v) const;
  /// Parses a ';'-separated list; false with a message when a name or parameter is unknown.
  static bool ParseList(std::string_view text, std::vector<InputProcessor>& out, std::string* error);
};

struct InputBinding {
  std::string name;
  std::string id;
  std::string path;
  std::string interactions;
  std::string processors;
  /// Binding groups, ';'-separated ("Gamepad;Keyboard").
  std::string groups;
  std::string action;
  bool isComposite = false;
  bool isPartOfComposite = false;

  /// Whether the binding belongs to the group (case-insensitive).
  bool InGroup(std::string_view group) const;
  /// A mask matches a binding when every field set in the mask (groups: any one of them,
  /// path, action, id) agrees with it.
  bool Matches(const InputBinding& mask) const;
  static InputBinding MaskByGroup(std::string group);
};

struct DeviceRequirement {
  std::string controlPath;  // "<Gamepad>"
  bool isOptional = false;
  bool isOR = false;
};

struct InputControlScheme {
  std::string name;
  std::string bindingGroup;
  std::vector<DeviceRequirement> deviceRequirements;

  /// Whether the connected devices given satisfy the required devices.
  bool SupportsDevices(const std::vector<InputDevice*>& devices) const;
};

class InputAction {
 public:
  InputAction(InputActionMap& map, std::string name, std::string id, InputActionType type,
              std::string expectedControlType);
  ~InputAction();
  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;

  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }
  InputActionType type() const { return type_; }
  /// "Axis", "Button", "Vector2", ...
  const std::string& expectedControlType() const { return expectedControlType_; }
  InputActionMap& actionMap() const { return *map_; }
  const std::string& processors() const { return processors_; }

  ActionNotification started, performed, canceled;

  void Enable();
  void Disable();
  bool enabled() const { return enabled_; }
  InputActionPhase phase() const { return phase_; }
  /// Current value (0 at rest).
  float ReadFloat() const { return value_.x; }
  Vec2 ReadVec2() const { return value_; }
  /// The control driving the action now; nullptr at rest.
  const InputControl* activeControl() const { return activeControl_; }
  /// Bindings of this action in map order (parts included).
  std::vector<const InputBinding*> bindings() const;
  /// Controls the action's bindings resolve to now (composite parts included).
  std::vector<const InputControl*> controls();

  // Used by the map and the context.
  void SetProcessors(std::string p) { processors_ = std::move(p); }
  void Evaluate(InputContext& ctx, uint64_t dirtySerial);
  void Cancel(InputContext* ctx);
  void Invalidate() { resolvedFilter_ = UINT64_MAX; }
  void DetachContext() {
    context_ = nullptr;
    enabled_ = false;
    phase_ = InputActionPhase::Disabled;
  }

 private:
  struct Part {
    std::string name;
    std::vector<InputControl*> controls;
  };
  enum class CompositeKind { None, Axis1D, Vector2D };
  /// Which part of a one-dimensional axis wins while both are pressed (authored as 0, 1, 2).
  enum class WhichSideWins { Neither = 0, Positive = 1, Negative = 2 };
  struct Resolved {
    const InputBinding* binding = nullptr;
    CompositeKind composite = CompositeKind::None;
    float minValue = -1.0f, maxValue = 1.0f;
    WhichSideWins whichSideWins = WhichSideWins::Neither;
    bool normalize = true;
    std::vector<InputControl*> controls;  // simple binding
    std::vector<Part> parts;              // composite
    std::vector<InputProcessor> processors;
  };
  void Resolve(InputContext& ctx);
  void Fire(ActionNotification& n, InputActionPhase phase, double time);

  InputActionMap* map_;
  std::string name_, id_;
  InputActionType type_;
  std::string expectedControlType_;
  std::string processors_;
  bool enabled_ = false;
  bool needsRelease_ = false;
  InputActionPhase phase_ = InputActionPhase::Disabled;
  Vec2 value_;
  const InputControl* activeControl_ = nullptr;
  InputContext* context_ = nullptr;
  uint64_t resolvedDevices_ = 0, resolvedFilter_ = UINT64_MAX;
  std::vector<Resolved> resolved_;
  std::vector<InputProcessor> actionProcessors_;
};

class InputActionMap {
 public:
  InputActionMap(InputActionAsset* asset, std::string name, std::string id);
  ~InputActionMap();

  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }
  InputActionAsset* asset() const { return asset_; }
  const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }
  const std::vector<InputBinding>& bindings() const { return bindings_; }
  /// By name (case-insensitive) or id; nullptr when none.
  InputAction* FindAction(std::string_view nameOrId) const;

  void Enable();
  void Disable();
  /// True when every action of the map is enabled (and it has at least one).
  bool enabled() const;

  InputAction& AddAction(std::string name, InputActionType type, std::string expectedControlType,
                         std::string id = {});
  void AddBinding(InputBinding binding);
  /// Replaces every binding of the map (a player's own bindings); actions resolve their
  /// controls again at the next update. An action in progress carries on with the control
  /// driving it until that control is released.
  void SetBindings(std::vector<InputBinding> bindings);

 private:
  InputActionAsset* asset_;
  std::string name_, id_;
  std::vector<std::unique_ptr<InputAction>> actions_;
  std::vector<InputBinding> bindings_;
};

class InputActionAsset {
 public:
  explicit InputActionAsset(std::string name = {});
  ~InputActionAsset();
  InputActionAsset(const InputActionAsset&) = delete;
  InputActionAsset& operator=(const InputActionAsset&) = delete;

  /// Builds an asset from its JSON text; nullptr with a message in `error` when the text is
  /// not a valid asset (what is wrong and where).
  static std::unique_ptr<InputActionAsset> FromJson(std::string_view text, std::string* error);

  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<InputActionMap>>& actionMaps() const { return maps_; }
  const std::vector<InputControlScheme>& controlSchemes() const { return schemes_; }
  /// Index of the scheme by name (case-insensitive); -1 when none.
  int FindControlSchemeIndex(std::string_view name) const;
  InputActionMap* FindActionMap(std::string_view nameOrId) const;
  /// "Map/Action" or a plain action name searched in every map.
  InputAction* FindAction(std::string_view name) const;
  bool Contains(const InputAction* action) const;
  /// Every action of every map, in map order.
  std::vector<InputAction*> actions() const;

  /// Only bindings matching the mask are live; none means all.
  const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
  void SetBindingMask(std::optional<InputBinding> mask);
  /// Only controls of these devices are live; none means any device.
  const std::optional<std::vector<InputDevice*>>& devices() const { return devices_; }
  void SetDevices(std::optional<std::vector<InputDevice*>> devices);
  /// Changes when the mask or the device list changes.
  uint64_t filterVersion() const { return filterVersion_; }

  void Enable();
  void Disable();

  InputActionMap& AddActionMap(std::string name, std::string id = {});
  void AddControlScheme(InputControlScheme scheme) { schemes_.push_back(std::move(scheme)); }

 private:
  std::string name_;
  std::vector<std::unique_ptr<InputActionMap>> maps_;
  std::vector<InputControlScheme> schemes_;
  std::optional<InputBinding> bindingMask_;
  std::optional<std::vector<InputDevice*>> devices_;
  uint64_t filterVersion_ = 0;
};

}  // namespace wf
