/*
 * Decides which car the player drives, spawns or copies one when needed, and keeps a player rig
 * bound to it. Start settles PlayerCar and the template lists; later a key press reaches
 * TryResetCar or SetNextCar, which change PlayerCar and then call UpdateSelectedCar to renew the
 * rig and the audio listener. A car that falls off the level is moved to the spawn point and then
 * takes the same reset path. The index from SelectedCarIndex is looked up in AllCars, AllVehicles
 * and the settings' AvailableVehicles, so the order of these lists matters.
 */
#include "session/game_controller.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/driving_level.h"
#include "core/math_extentions.h"
#include "core/mobile_platform.h"
#include "core/settings.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_json.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/graphic.h"
#include "session/player_controller.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

namespace {

constexpr const char* kCarSelected = "car_selected";
constexpr const char* kAudioListener = "AudioListener";
/// Height above the old car (or the spawn point) at which a reset car appears, metres.
constexpr float kResetLift = 2.0f;

// Whether a template's root object (or the template it instantiates) carries a car. The
// registered type is probed with a detached instance so derived car types count too.
bool JsonRootHasCar(Engine& engine, const nlohmann::json& root, int depth) {
  // The depth limit ends the walk when templates instantiate each other in a loop. Depths 0 to 8
  // are examined; anything nested deeper counts as having no car.
  if (depth > 8 || !root.is_object()) return false;
  if (auto comps = root.find("components"); comps != root.end() && comps->is_array()) {
    // A malformed entry or an unregistered type is passed over instead of ending the check, so a
    // later component can still prove to be a car.
    for (const nlohmann::json& c : *comps) {
      if (!c.is_object()) continue;
      auto type = c.find("type");
      if (type == c.end() || !type->is_string()) continue;
      const ComponentType* ct = engine.Types().FindComponent(type->get<std::string>());
      if (!ct) continue;
      std::unique_ptr<Component> probe = ct->create();
      if (dynamic_cast<CarController*>(probe.get())) return true;
    }
  }
  // Reached when none of the root's own components is a car: the template that the root
  // instantiates is then loaded and searched in the same way.
  if (auto inner = root.find("template"); inner != root.end() && inner->is_string()) {
    auto t = engine.Assets().Load<Template>(inner->get<std::string>());
    if (t && JsonRootHasCar(engine, t->Data().root, depth + 1)) return true;
  }
  return false;
}

// Matches by registered type name, so no listener class has to be known here. The component stays
// owned by the object; null means that it has none.
Component* FindAudioListener(Object& o) {
  for (const auto& c : o.Components())
    if (c->TypeName() == kAudioListener) return c.get();
  return nullptr;
}

template <class T>
bool Contains(const std::vector<Ref<T>>& list, const T* item) {
  return std::any_of(list.begin(), list.end(), [&](const Ref<T>& r) { return r.Get() == item; });
}

}  // namespace

// Needs a current engine for its type registry and asset store. Without one the answer is false,
// the same as for a template without a car.
bool TemplateRootHasCar(const Template& t) {
  Engine* e = Engine::Current();
  return e && JsonRootHasCar(*e, t.Data().root, 0);
}

GameControllerOptions& GameController::Options(Engine& engine) {
  return engine.Statics<GameControllerOptions>();
}

void GameController::OnSingletonCreated() { MarkDrivingLevel(*this); }

// An override wins from 0 upwards, so car 0 can be forced too. The result is not checked against a
// list: a stored value may be negative or too large, and each caller has to test the range before
// indexing.
int GameController::SelectedCarIndex() const {
  const int forced = Options(engine()).carOverride;
  if (forced >= 0) return forced;
  return engine().Prefs().GetInt(kCarSelected, 0);
}

// Player is not visited, because UpdateSelectedCar sets it at run time. VehicleTemplates is
// visited, though Start clears and refills it.
void GameController::VisitFields(FieldVisitor& f) {
  Singleton<GameController>::VisitFields(f);
  f("PlayerCar2", PlayerCar2);
  f("isGame", isGame);
  f("TimeScaleText", TimeScaleText);
  f("StartPosition", StartPosition);
  f("AllCars", AllCars);
  f("PlayerCar", PlayerCar);
  f("AllVehicles", AllVehicles);
  f("VehicleTemplates", VehicleTemplates);
}

void GameController::Awake() { Singleton<GameController>::Awake(); }

// Returns null both when nothing could be instantiated and when the root has no CarController; in
// the second case the new object is destroyed so that it does not stay in the level. PlayerCar and
// the lists are left to the callers.
CarController* GameController::SpawnCar(const Template& source, const Vec3& position, const Quat& rotation) {
  Object* o = Instantiate(source, position, rotation);
  if (!o) return nullptr;
  CarController* car = o->GetComponent<CarController>();
  if (!car) {
    log::Error("[GameController] Vehicle template {0} has no CarController on its root", source.Path());
    Destroy(o);
  }
  return car;
}

void GameController::Start() {
  if (!isGame) return;
  if (TimeScaleText) TimeScaleText->object().SetActive(false);
  if (!StartPosition) StartPosition = FindWithTag("Respawn");
  // The handler holds a Ref instead of a raw this, so a report that arrives after the controller
  // is gone finds null and does nothing. The returned id is kept for OnDestroy.
  leftLevelHandler_ =
      PhysicsSystem::Of(engine()).AddLeftLevelHandler([self = Ref<GameController>(this)](RigidBody& b) {
        if (GameController* gc = self.Get()) gc->OnBodyLeftLevel(b);
      });

  // Cars found in the scene but missing from the authored list go to its end, which leaves the
  // authored indices as they were.
  for (CarController* car : FindObjectsOfType<CarController>())
    if (!Contains(AllCars, car)) AllCars.emplace_back(car);

  GameSettings* settings = B::GameSettings();
  // An authored PlayerCar is kept as it is, a level with cars picks one by index, and a level with
  // neither spawns one from the game settings.
  if (PlayerCar || !AllCars.empty()) {
    if (!PlayerCar) {
      int index = SelectedCarIndex();
      // A scene with "truck" in its name takes its first car, whatever the override or the stored
      // choice says.
      if (engine().Scenes().ActiveScene().Name().find("truck") != std::string::npos) index = 0;
      // With 3 cars the indices 0 to 2 pass, while -1 or 3 falls back to 0. Index 0 exists, since
      // this branch runs with PlayerCar unset and so needs a non-empty AllCars.
      if (index < 0 || index >= static_cast<int>(AllCars.size())) {
        log::Warning(
            "[GameController] Selected car {0} is not among the {1} cars of the level; using the first",
            index, AllCars.size());
        index = 0;
      }
      PlayerCar = AllCars[static_cast<size_t>(index)];
      if (PlayerCar) PlayerCar->object().SetActive(true);
    }
  } else {
    AssetRef<Template> source;
    // The car chosen in the showroom (or on the command line) is taken from the game's
    // vehicle list, which is the showroom's line-up in order.
    const int forced = Options(engine()).carOverride;
    const int chosen = SelectedCarIndex();
    // The chosen entry must be in range, be set and carry a car. If it fails, a forced index gives
    // a warning, while a stale stored one passes silently; both then go on to the search for the
    // first car below.
    if (settings && chosen >= 0) {
      if (chosen < static_cast<int>(settings->AvailableVehicles.size()) &&
          settings->AvailableVehicles[static_cast<size_t>(chosen)] &&
          TemplateRootHasCar(*settings->AvailableVehicles[static_cast<size_t>(chosen)]))
        source = settings->AvailableVehicles[static_cast<size_t>(chosen)];
      else if (forced >= 0)
        log::Warning("[GameController] Vehicle {0} of the game settings is not a car; spawning the first car",
                     forced);
    }
    if (settings && !source)
      for (const AssetRef<Template>& t : settings->AvailableVehicles)
        if (t && TemplateRootHasCar(*t)) {
          source = t;
          break;
        }
    if (!source) {
      log::Error("[GameController] The level has no car and the game settings list no car to spawn");
    } else {
      Vec3 position;
      Quat rotation;
      if (StartPosition) {
        position = StartPosition->transform().Position();
        rotation = StartPosition->transform().Rotation();
      } else {
        log::Warning(
            "[GameController] No StartPosition and no object tagged Respawn; spawning at the origin");
      }
      PlayerCar = SpawnCar(*source, position, rotation);
      if (PlayerCar) {
        // Both lists grow together, so that TryResetCar can find the template and SetNextCar the
        // car. A failed spawn adds to neither.
        AllVehicles.push_back(source);
        AllCars.push_back(PlayerCar);
      }
    }
  }

  // Gives one entry per AllVehicles entry, in the same order. A match means that the vehicle's
  // root name contains the settings entry's root name: "Sedan_Blue" matches "Sedan", and the first
  // match in the list wins. Without a match the first of AllVehicles stands in; it exists, because
  // the loop body runs only for a non-empty list.
  VehicleTemplates.clear();
  for (const AssetRef<Template>& v : AllVehicles) {
    AssetRef<Template> match;
    if (v && settings)
      for (const AssetRef<Template>& t : settings->AvailableVehicles)
        if (t && v->RootName().find(t->RootName()) != std::string::npos) {
          match = t;
          break;
        }
    VehicleTemplates.push_back(match ? match : AllVehicles.front());
  }

  UpdateSelectedCar();
  // Keeping the screen awake needs a platform call that does not exist yet (desktops do not
  // dim during play input anyway).
}

// A rig that already serves PlayerCar is kept and initialised again. When a rig is needed and
// cannot be built, the method returns before it touches the audio listener.
void GameController::UpdateSelectedCar() {
  ResourcesSettings* resources = B::ResourcesSettings();
  AssetRef<Template> rigTemplate;
  if (resources) {
    rigTemplate = IsMobilePlatform() ? resources->PlayerControllerTemplate_ForMobile
                                     : resources->PlayerControllerTemplate;
    if (!rigTemplate && IsMobilePlatform() && resources->PlayerControllerTemplate) {
      log::Warning("[GameController] No phone rig template; using the desktop rig");
      rigTemplate = resources->PlayerControllerTemplate;
    }
  }

  // A rig serves exactly one car: a new car gets a new rig. The old one is destroyed at the
  // end of the frame, its input controller and camera let go of their car then.
  if (Player && Player->Car.Get() != PlayerCar.Get()) {
    Destroy(&Player->object());
    // The old rig still exists until the end of the frame, so the reference is cleared by hand.
    // Otherwise the test below would see a rig and build no new one.
    Player = nullptr;
  }
  if (!Player) {
    if (!rigTemplate) {
      log::Error("[GameController] The resources settings have no player rig template");
      return;
    }
    Object* rig = Instantiate(*rigTemplate);
    PlayerController* controller = rig ? rig->GetComponent<PlayerController>() : nullptr;
    if (!controller) {
      if (rig) {
        log::Error("[GameController] Player rig template {0} has no PlayerController on its root",
                   rigTemplate->Path());
        Destroy(rig);
      }
      return;
    }
    Player = controller;
  }

  // Initialize destroys the rig when it gets no vehicle, so the optional second car is tested
  // first. PlayerCar is passed unchecked: if it is null, the rig removes itself and the renaming
  // is skipped.
  if (PlayerCar2) Player->Initialize(PlayerCar2.Get());
  if (Player->Initialize(PlayerCar.Get())) {
    const std::string name = Player->Vehicle->object().Name();
    Player->object().SetName("PlayerController_" + name);
    log::Info("Player for {0} is initialized", name);
  }

  // Switches on the car's listener, or adds one if it has none. SetNextCar switches off the
  // listener of the car it leaves, so the sound follows the player.
  if (PlayerCar) {
    Object& carObject = PlayerCar->object();
    if (Component* listener = FindAudioListener(carObject))
      listener->SetEnabled(true);
    else if (Component* added = carObject.AddComponent(kAudioListener))
      added->SetEnabled(true);
  }
}

// An id of 0 means that no handler was added, as when Start returned early with isGame false.
void GameController::OnDestroy() {
  if (leftLevelHandler_) PhysicsSystem::Of(engine()).RemoveLeftLevelHandler(leftLevelHandler_);
  leftLevelHandler_ = 0;
}

// Compares the objects' addresses, so a body on another object, even a part that came off this
// car, does not cause a reset.
void GameController::OnBodyLeftLevel(RigidBody& body) {
  if (!PlayerCar || &body.object() != &PlayerCar->object()) return;
  // Resetting where it is would leave it below the level: it goes back to the spawn point.
  log::Info("[GameController] The car fell off the level; it starts again at the spawn point");
  Vec3 position;
  Quat rotation;
  if (StartPosition) {
    position = StartPosition->transform().Position();
    rotation = StartPosition->transform().Rotation();
  }
  // TryResetCar copies position and rotation from the old car, so moving that car first is what
  // puts the new one at the spawn point.
  PlayerCar->transform().SetPositionAndRotation(position, rotation);
  TryResetCar();
}

// A usable template is found before anything is destroyed, so a failed search leaves the current
// car driving. Without a PlayerCar, the first entry of VehicleTemplates that has a car is spawned
// at the spawn point.
void GameController::TryResetCar() {
  GameSettings* settings = B::GameSettings();
  if (PlayerCar) {
    const Vec3 position = PlayerCar->transform().Position();
    const Quat rotation = PlayerCar->transform().Rotation();
    const int index = SelectedCarIndex();
    AssetRef<Template> source;
    if (index >= 0 && index < static_cast<int>(AllVehicles.size()))
      source = AllVehicles[static_cast<size_t>(index)];
    if (!source && settings) {
      // No authored template for the stored index: the game's template of this car's kind.
      const std::string& name = PlayerCar->object().Name();
      // The car's object name has to contain the template's root name: a car named "Sedan 2"
      // matches the root "Sedan". The first match wins.
      for (const AssetRef<Template>& t : settings->AvailableVehicles)
        if (t && name.find(t->RootName()) != std::string::npos) {
          source = t;
          break;
        }
    }
    if (!source || !TemplateRootHasCar(*source)) {
      log::Warning("[GameController] No car template for selected car {0}; the car is not reset", index);
      return;
    }
    // The raw pointer is taken before PlayerCar is overwritten, because the loop below needs the
    // old address to find the car's entry in AllCars.
    CarController* old = PlayerCar.Get();
    Destroy(&old->object());
    PlayerCar = SpawnCar(*source, position + Vec3::Up() * kResetLift, rotation);
    if (PlayerCar) PlayerCar->object().SetActive(true);
    // The copy takes the old car's place in the list, so switching cars never lands on the
    // destroyed one.
    for (Ref<CarController>& entry : AllCars)
      if (entry.Get() == old) entry = PlayerCar;
  } else {
    AssetRef<Template> source;
    for (const AssetRef<Template>& t : VehicleTemplates)
      if (t && TemplateRootHasCar(*t)) {
        source = t;
        break;
      }
    if (!source) {
      log::Warning("[GameController] No car template to reset to");
      return;
    }
    Vec3 position;
    Quat rotation;
    if (StartPosition) {
      position = StartPosition->transform().Position();
      rotation = StartPosition->transform().Rotation();
    }
    PlayerCar = SpawnCar(*source, position + Vec3::Up() * kResetLift, rotation);
  }
  // The rig is still bound to the old car, so this call replaces it with one for the new car.
  UpdateSelectedCar();
}

void GameController::SetNextCar() {
  if (PlayerCar)
    if (Component* listener = FindAudioListener(PlayerCar->object())) listener->SetEnabled(false);
  if (AllCars.empty()) {
    log::Warning("[GameController] No car to switch to");
    return;
  }
  // With no current car the search starts at 1, the second car, or the first if there is just one.
  // A current car that is not in the list leads to index 0. With 3 cars and the player in the
  // last, the loop gives 3, which wraps to 0.
  int index = 1;
  if (PlayerCar) {
    index = 0;
    for (size_t i = 0; i < AllCars.size(); ++i)
      if (AllCars[i].Get() == PlayerCar.Get()) {
        index = static_cast<int>(i) + 1;
        break;
      }
  }
  index = MathExtentions::Repeat(index, 0, static_cast<int>(AllCars.size()) - 1);
  PlayerCar = AllCars[static_cast<size_t>(index)];
  // A car the showroom left inactive is brought into the level when the player switches to it.
  if (PlayerCar) PlayerCar->object().SetActive(true);
  UpdateSelectedCar();
}

void GameController::ChangeTimeScale(float delta) {
  Time& time = engine().GetTime();
  // The lower bound keeps the game from stopping: at 0.1 another step down stays at 0.1, and at 2
  // another step up stays at 2.
  const float scale = MathExtentions::Clamp(time.TimeScale() + delta, 0.1f, 2.0f);
  time.SetTimeScale(scale);
  if (!TimeScaleText) return;
  // Steps of 0.1 may come back to 1 with a small error, so an exact comparison could leave the
  // label showing at normal speed.
  TimeScaleText->object().SetActive(!mathf::Approximately(scale, 1.0f));
  // Steps of 0.1 leave float noise (1.2000000477): the label shows hundredths.
  TimeScaleText->SetText(fmt::format("Time scale: {0}", std::round(scale * 100.0f) / 100.0f));
}

// Without an input system or a keyboard no shortcut is handled.
void GameController::Update() {
  InputSystem* input = InputSystem::Current();
  Keyboard* keyboard = input ? input->keyboard() : nullptr;
  if (!keyboard) return;
  // Resetting and switching need the set-up of Start; without it only the level reload
  // and the game speed keys act.
  if (keyboard->WasPressedThisFrame("f2") && isGame) TryResetCar();
  if (keyboard->WasPressedThisFrame("f3")) {
    Scene& scene = engine().Scenes().ActiveScene();
    if (scene.BuildIndex() >= 0)
      engine().Scenes().LoadScene(scene.BuildIndex(), LoadSceneMode::Single);
    else
      log::Warning("[GameController] Level {0} is not in the build list and cannot be reloaded",
                   scene.Name());
  }
  if (keyboard->WasPressedThisFrame("n") && isGame) SetNextCar();
  if (keyboard->WasPressedThisFrame("numpadPlus")) ChangeTimeScale(0.1f);
  if (keyboard->WasPressedThisFrame("numpadMinus")) ChangeTimeScale(-0.1f);
}

}  // namespace wf
