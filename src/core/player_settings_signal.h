// Word that the player changed a setting, for components that apply it themselves while they
// run (the follow camera takes the chosen preset). Per engine.
#pragma once

#include "core/action_extentions.h"

namespace wf {

class Engine;

struct PlayerSettingsSignal {
  /// Raised after the settings were stored in the preferences.
  CallbackList<> Changed;
  /// Presets of the running follow camera (0 when none has started): the settings screen
  /// offers that many.
  int cameraPresets = 0;

  static PlayerSettingsSignal& Of(Engine& engine);
};

}  // namespace wf
