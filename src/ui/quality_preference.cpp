/*
 * Settles the starting quality level from the stored preference or the platform default.
 */
#include "ui/quality_preference.h"

#include "core/mobile_platform.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/engine.h"
#include "platform/store/prefs_store.h"
#include "ui/widgets.h"

namespace wf {

int ApplyQualityPreference(Engine& engine) {
  const PrefsStore& prefs = engine.Prefs();
  // HasKey tells a stored level 0 from no choice at all.
  const int level = prefs.HasKey(QualitySwitch::kPrefsKey)
                        ? prefs.GetInt(QualitySwitch::kPrefsKey)
                        : QualitySettings::DefaultLevel(IsMobilePlatform());
  QualitySettings::SetQualityLevel(level);  // a stored level the list no longer has is clamped
  // Read back so the caller gets the clamped level.
  return QualitySettings::GetQualityLevel();
}

}  // namespace wf
