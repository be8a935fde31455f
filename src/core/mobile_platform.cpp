/*
 * Answers true at compile time on phone builds, elsewhere from a per-engine flag.
 */
#include "core/mobile_platform.h"

#include "platform/scene/engine.h"

namespace wf {

MobilePlatformOptions& MobileOptions(Engine& engine) { return engine.Statics<MobilePlatformOptions>(); }

bool IsMobilePlatform() {
#if defined(__ANDROID__) || defined(WF_MOBILE_PLATFORM)
  return true;
#else
  Engine* e = Engine::Current();
  // With no current engine the answer is false.
  return e && MobileOptions(*e).forceMobile;
#endif
}

}  // namespace wf
