// The car the player drives in the running level, for game components that follow it (the
// on-screen wheel, the headlamps after dark) without knowing who chose it: the level's
// controller provides it while it marks a driving level.
#pragma once

namespace wf {

class CarController;
class Engine;

class PlayerCarProvider {
 public:
  /// The car the player drives now, or nullptr.
  virtual CarController* CurrentPlayerCar() const = 0;

 protected:
  ~PlayerCarProvider() = default;
};

/// The player's car of the engine's driving level; nullptr outside one.
CarController* PlayerCarOf(Engine& engine);

}  // namespace wf
