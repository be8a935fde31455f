/*
 * Hands every caller with the same engine the same signal.
 */
#include "core/player_settings_signal.h"

#include "platform/scene/engine.h"

namespace wf {

PlayerSettingsSignal& PlayerSettingsSignal::Of(Engine& engine) {
  return engine.Statics<PlayerSettingsSignal>();
}

}  // namespace wf
