// The rendering quality a game starts with: the level the player chose and the game stored
// under "Quality" (the quality switch stores it), or, before any choice, the platform's
// default (phones start lower than desktops).
#pragma once

namespace wf {

class Engine;

/// Applies it to the engine's quality settings; call once the engine knows whether it runs
/// the phone rig, before the first level loads. Returns the level applied.
int ApplyQualityPreference(Engine& engine);

}  // namespace wf
