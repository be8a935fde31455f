// Whether the phone rig and the on-screen controls are used.
#pragma once

namespace wf {

class Engine;

/// Per-engine override set from the command line before the level loads (--mobile).
struct MobilePlatformOptions {
  /// Use the phone rig on any platform.
  bool forceMobile = false;
};

MobilePlatformOptions& MobileOptions(Engine& engine);

/// The build targets a phone or a tablet, or the current engine's options force the phone rig.
bool IsMobilePlatform();

}  // namespace wf
