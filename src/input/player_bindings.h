// The player's own bindings: bindings.json in the preferences folder, a JSON object from
// action name to the control paths that replace that action's bindings on the devices the
// paths name:
//
//   { "Acceleration": ["<Keyboard>/i"], "HandBrake": ["<Gamepad>/buttonSouth"] }
//
// replaces Acceleration's keyboard bindings (its gamepad ones stay) and HandBrake's gamepad
// ones. Actions not listed keep their defaults. Where the defaults bind a device through
// one-axis composites (steering with A and D), the paths go in pairs: negative, positive.
// A malformed file or entry is reported in one line naming the file and ignored.
//
// One per engine, read at its first use; the player input controller applies it to every
// action collection it creates, and the controls screen changes it and saves it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_action.h"
#include "platform/input/input_device.h"

namespace wf {

class Engine;
class P1Input;

struct BindingOverride {
  std::string action;
  DeviceKind device = DeviceKind::Keyboard;
  std::vector<std::string> paths;
};

class PlayerBindings {
 public:
  static constexpr const char* kFileName = "bindings.json";

  /// `contentDir` holds the game's own action definition, the defaults.
  explicit PlayerBindings(std::string contentDir = {}) : contentDir_(std::move(contentDir)) {}

  /// The engine's bindings, loaded from its preferences folder on first use.
  static PlayerBindings& Of(Engine& engine);

  /// Reads a bindings file's text. Entries that are wrong are left out, each with one
  /// message in `errors` naming `fileName`.
  std::vector<BindingOverride> Parse(std::string_view text, const std::string& fileName,
                                     std::vector<std::string>& errors) const;
  /// `bindings` with one override applied; false with the reason when it does not fit the
  /// action (an odd number of keys for a composite, an action with no bindings).
  static bool Apply(std::vector<InputBinding>& bindings, const BindingOverride& o, std::string* error);
  /// The map's default bindings with every override applied.
  std::vector<InputBinding> Bind(const std::vector<InputBinding>& defaults) const;

  /// Gives a collection the player's bindings.
  void ApplyTo(P1Input& input) const;
  /// Applies to the collections of every player input controller in the loaded scenes.
  void ApplyToLive(Engine& engine) const;

  const std::vector<BindingOverride>& Overrides() const { return overrides_; }
  /// The paths an action has on a device kind now (overridden or default), composite parts
  /// in order.
  std::vector<std::string> PathsOf(std::string_view action, DeviceKind device) const;
  /// Replaces an action's bindings on one device kind, saves, and applies to the live
  /// collections. False with the reason when the paths are not valid for it.
  bool Set(Engine& engine, const BindingOverride& o, std::string* error);
  /// Back to the defaults for everything: the file is removed.
  void ResetAll(Engine& engine);
  /// Names of the other actions that have `path` on its device kind now.
  std::vector<std::string> ConflictsOf(std::string_view action, std::string_view path) const;

  const std::string& FilePath() const { return path_; }
  /// Loads from a file (the engine's at first use); problems are logged, one line each.
  void Load(const std::string& path);
  bool Save(std::string* error) const;

 private:
  const std::vector<InputBinding>& Defaults() const;
  mutable std::vector<InputBinding> defaults_;
  mutable bool defaultsRead_ = false;
  std::string contentDir_;
  std::string path_;
  std::vector<BindingOverride> overrides_;
};

/// A control path as players read it: "<Keyboard>/upArrow" is "Up", "<Gamepad>/rightTrigger"
/// is "RT".
std::string ControlDisplayName(std::string_view path);

}  // namespace wf
