// Rumble on the player's gamepad when the player's car hits something (a short strong pulse)
// or scrapes along it (a light buzz), scaled by how hard: the speed of the impact. Follows
// whichever car the player drives; off when the player turned rumble off in the settings
// ("Rumble" 0).
#pragma once

#include "core/action_extentions.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class CarController;
class VehicleController;
struct Collision;

class ImpactRumble : public Component {
 public:
  // Authored.
  /// Impact speeds below this do not rumble; from FullSpeed up the motors run flat out, m/s.
  float MinSpeed = 1.5f;
  float FullSpeed = 15.0f;
  /// Shortest gap between two pulses, seconds of game time.
  float MinInterval = 0.1f;

  void VisitFields(FieldVisitor& f) override;
  void Update() override;
  void OnDestroy() override;

  /// 0..1 for an impact at this speed.
  float StrengthFor(float speed) const;
  void OnImpact(const Collision& contact, bool scrape);

 private:
  void Unsubscribe();
  Ref<CarController> car_;
  CallbackList<VehicleController*, const Collision&>::Id hit_ = 0, stay_ = 0;
  float last_ = -1e9f;
};

}  // namespace wf
