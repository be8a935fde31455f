// A dark level's helper: the player drives with the headlamps on. Each car the player takes
// over (the first one, a fresh copy after a reset, the next car after a switch) gets its main
// lights switched on once; the player can still switch them off.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class CarController;

class HeadlampsAfterDark : public Component {
 public:
  void Update() override;

 private:
  /// The car whose lights were switched on last.
  Ref<CarController> lit_;
};

}  // namespace wf
