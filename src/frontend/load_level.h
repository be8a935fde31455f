// The loader scene's component: at creation it loads the level chosen in the showroom,
// replacing the loader scene, so the loader's screen shows while the level loads.
#pragma once

#include "platform/scene/component.h"

namespace wf {

class Engine;

class LoadLevel : public Component {
 public:
  /// Build index of the level to load; 0 (the showroom) until a level button sets it. Kept
  /// per engine for the whole run and never reset.
  static int& levelIndex(Engine& engine);

  void Awake() override;
};

}  // namespace wf
