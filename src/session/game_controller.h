// The level's game controller: a scene singleton whose presence marks a driving level. Before
// the first frame it picks (or spawns) the player's car, builds the player rig from the desktop
// or phone template and binds it; every frame it handles the level's keyboard shortcuts
// (F2 reset car, F3 reload level, N next car, keypad plus and minus game speed).
#pragma once

#include <string>
#include <vector>

#include "core/singleton.h"
#include "platform/scene/asset.h"
#include "platform/scene/ref.h"
#include "vehicle/player_car.h"

namespace wf {

class RigidBody;

class CarController;
class VehicleController;
class InitializePlayer;
class Template;
class Text;
class Engine;

/// Per-engine overrides set from the command line before the level loads.
struct GameControllerOptions {
  /// Car index used instead of the stored "car_selected" for this run (--car N); -1 = none.
  /// In a level without placed cars it picks the vehicle of the game settings to spawn.
  int carOverride = -1;
};

class GameController : public Singleton<GameController>, public PlayerCarProvider {
 public:
  /// Registered before the default order so its creation step runs before the vehicles'
  /// (wheels and body deformation ask for it in theirs).
  static constexpr int kExecutionOrder = -500;

  // Authored, in declaration order.
  /// Extra car bound to the rig before the main car; both then take the same controls.
  Ref<CarController> PlayerCar2;
  /// When false the controller sets nothing up (the shortcuts still run).
  bool isGame = true;
  /// Shows the game speed while it differs from 1.
  Ref<Text> TimeScaleText;
  /// Spawn point (position and rotation); the object tagged "Respawn" when unset.
  Ref<Object> StartPosition;
  /// The level's cars in the order of the showroom's vehicle list; extended at start.
  std::vector<Ref<CarController>> AllCars;
  // Run time.
  /// The PlayerController of the current rig.
  Ref<InitializePlayer> Player;
  /// The car the player drives.
  Ref<CarController> PlayerCar;
  /// Vehicle templates in the order of the showroom's vehicle list, copied when the car is
  /// reset; the template of a spawned car is appended.
  std::vector<AssetRef<Template>> AllVehicles;
  /// Filled at start: the entry of the game settings' vehicles matching each of AllVehicles.
  std::vector<AssetRef<Template>> VehicleTemplates;

  static GameControllerOptions& Options(Engine& engine);

  /// Replaces the player's car by a fresh copy standing 2 m above it (or at the spawn point).
  void TryResetCar();
  /// Selects the next car of AllCars, wrapping around; the previous one stays, driverless.
  void SetNextCar();
  /// Builds a rig for PlayerCar when the current one does not drive it, and binds it.
  void UpdateSelectedCar();
  /// Game speed += delta, clamped to 0.1..2; the label shows it while it is not 1.
  void ChangeTimeScale(float delta);
  /// The car index to use: the --car override, else the stored "car_selected" (default 0).
  int SelectedCarIndex() const;

  CarController* CurrentPlayerCar() const override { return PlayerCar.Get(); }
  /// The registered controller marks the level as a driving level while it lives.
  void OnSingletonCreated() override;

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  CarController* SpawnCar(const Template& source, const Vec3& position, const Quat& rotation);
  /// A body fell off the level (physics took it out): the player's car starts again at the
  /// spawn point.
  void OnBodyLeftLevel(RigidBody& body);
  int leftLevelHandler_ = 0;
};

/// Whether a vehicle template's root carries a component of type T (or derived from it).
bool TemplateRootHasCar(const Template& t);

}  // namespace wf
