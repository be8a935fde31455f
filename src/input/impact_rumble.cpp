/*
 * Turns collisions of the player's car into gamepad rumble. Update compares the current player car
 * with the one held and, on a change, moves both collision handlers over to it. The handlers lead
 * to OnImpact, which checks the setting, the pad and the time since the last rumble, then scales
 * the motors by StrengthFor. Hits and scrapes share that one timer, so either can hold back the
 * other.
 */
#include "input/impact_rumble.h"

#include <algorithm>

#include "platform/input/input_system.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/store/prefs_store.h"
#include "vehicle/car_controller.h"
#include "vehicle/player_car.h"

namespace wf {

void ImpactRumble::VisitFields(FieldVisitor& f) {
  f("MinSpeed", MinSpeed);
  f("FullSpeed", FullSpeed);
  f("MinInterval", MinInterval);
}

float ImpactRumble::StrengthFor(float speed) const {
  // Written as a negation so that a NaN speed also gives 0.
  if (!(speed >= MinSpeed)) return 0.0f;
  // The floor avoids a division by zero when both speeds are equal. With MinSpeed 2 and FullSpeed
  // 12, an impact at 7 gives 0.5, and one at exactly 2 gives 0.05.
  const float range = std::max(FullSpeed - MinSpeed, 1e-3f);
  return std::clamp((speed - MinSpeed) / range, 0.05f, 1.0f);
}

void ImpactRumble::Update() {
  CarController* car = PlayerCarOf(engine());
  if (car == car_.Get()) return;
  Unsubscribe();
  if (!car) return;
  car_ = car;
  Ref<ImpactRumble> self(this);
  hit_ = car->CollisionAction.Add([self](VehicleController*, const Collision& c) {
    if (ImpactRumble* r = self.Get(); r && r->IsActiveAndEnabled()) r->OnImpact(c, false);
  });
  stay_ = car->CollisionStayAction.Add([self](VehicleController*, const Collision& c) {
    if (ImpactRumble* r = self.Get(); r && r->IsActiveAndEnabled()) r->OnImpact(c, true);
  });
}

void ImpactRumble::Unsubscribe() {
  if (CarController* old = car_.Get()) {
    // The tokens came from the old car, so they must be removed before Update overwrites them.
    old->CollisionAction.Remove(hit_);
    old->CollisionStayAction.Remove(stay_);
  }
  car_ = nullptr;
}

void ImpactRumble::OnDestroy() { Unsubscribe(); }

void ImpactRumble::OnImpact(const Collision& contact, bool scrape) {
  if (engine().Prefs().GetInt("Rumble", 1) == 0) return;
  InputSystem* input = InputSystem::Current();
  Gamepad* pad = input ? input->lastUsedGamepad() : nullptr;
  if (!pad || !pad->connected()) return;
  const float now = engine().GetTime().Now();
  if (now - last_ < MinInterval) return;
  const float s = StrengthFor(contact.relativeVelocity.Magnitude());
  if (s <= 0.0f) return;
  last_ = now;
  // Impacts thump on the heavy motor; scrapes buzz lightly on the small one.
  if (scrape)
    pad->Rumble(0.15f * s, 0.45f * s, 120);
  else
    pad->Rumble(s, 0.6f * s, static_cast<int>(120 + 280 * s));
}

}  // namespace wf
