/*
 * Casts the driving level's marker to PlayerCarProvider; a null or unrelated marker yields
 * nullptr.
 */
#include "vehicle/player_car.h"

#include "core/driving_level.h"

namespace wf {

CarController* PlayerCarOf(Engine& engine) {
  const auto* provider = dynamic_cast<const PlayerCarProvider*>(engine.Statics<DrivingLevel>().marker.Get());
  return provider ? provider->CurrentPlayerCar() : nullptr;
}

}  // namespace wf
