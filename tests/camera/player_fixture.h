// Fixture for the player rig's tests: a headless engine without gravity, a stand-in car
// whose size, speed and drift the test sets, in-memory car templates and settings that name
// the shipped rig templates, and helpers that drive keys through the input system.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "core/settings.h"
#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_json.h"
#include "platform/scene/template.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"

namespace wf::test {

/// A car without drivetrain set-up: the test sets its measured size and body box, and its
/// physics step only keeps speed and drift angle from the body's velocity (or leaves the
/// values the test wrote when `frozen`).
class RigTestCar : public CarController {
 public:
  bool frozen = false;
  int resets = 0;
  void Awake() override { rb_ = GetComponent<RigidBody>(); }
  void Start() override {}
  void FixedUpdate() override {
    if (!frozen) VehicleController::FixedUpdate();
  }
  void ResetVehicle() override {
    ++resets;
    VehicleController::ResetVehicle();
  }
  void SetSize(float size) { size_ = size; }
  void SetBoundsCenter(const Vec3& c) { bounds_.center = c; }
  void SetBoundsExtents(const Vec3& e) { bounds_.extents = e; }
  void SetMotion(float speed, float velocityAngle) {
    frozen = true;
    currentSpeed_ = speed;
    velocityAngle_ = velocityAngle;
  }
};

class PlayerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine->Types().Component<RigTestCar>("RigTestCar");
    PhysicsSystem::Of(*engine).SetGravity(Vec3::Zero());
    input = InputSystem::Current();
  }

  /// A template made in code and registered under a content path.
  std::shared_ptr<Template> AddTemplate(const std::string& path, nlohmann::json root) {
    auto t = std::make_shared<Template>();
    t->MutableData().root = std::move(root);
    t->MutableData().file = path;
    t->SetPath(path);
    engine->Assets().Add(path, t);
    return t;
  }
  /// A car template: root named `name` with a body and a RigTestCar.
  std::shared_ptr<Template> AddCarTemplate(const std::string& name) {
    return AddTemplate("templates/test/" + name + ".json",
                       {{"name", name},
                        {"components", nlohmann::json::array({{{"type", "RigidBody"}, {"useGravity", false}},
                                                              {{"type", "RigTestCar"}}})}});
  }
  /// Root settings naming the shipped rigs and the given vehicles, registered before the
  /// first read of the settings.
  void UseSettings(std::vector<AssetRef<Template>> vehicles) {
    auto game = std::make_shared<GameSettings>();
    game->AvailableVehicles = std::move(vehicles);
    auto res = std::make_shared<ResourcesSettings>();
    res->PlayerControllerTemplate = engine->Assets().Load<Template>("templates/rigs/player_desktop.json");
    res->PlayerControllerTemplate_ForMobile =
        engine->Assets().Load<Template>("templates/rigs/player_mobile.json");
    auto root = std::make_shared<Settings>();
    root->GameSettings = game;
    root->ResourcesSettings = res;
    root->EditorHelperSettings = std::make_shared<EditorHelperSettings>();
    engine->Assets().Add("resources/Settings.json", root);
  }

  RigTestCar* MakeCar(const std::string& name, const Vec3& position = {}, const Quat& rotation = {}) {
    Object* o = CreateObject(name);
    o->transform().SetPositionAndRotation(position, rotation);
    RigidBody* rb = o->AddComponent<RigidBody>();
    rb->SetUseGravity(false);
    return o->AddComponent<RigTestCar>();
  }

  Keyboard& keyboard() { return *input->keyboard(); }
  /// Sets a control for the next input update.
  void Set(InputDevice& device, const char* control, float value) {
    input->context().QueueWrite(*device.TryGetControl(control), value);
  }
  void Key(const char* key, bool down) { Set(keyboard(), key, down ? 1.0f : 0.0f); }
  /// Presses a key for one frame and releases it in the next.
  void Tap(const char* key) {
    Key(key, true);
    Frames(1);
    Key(key, false);
    Frames(1);
  }

  InputSystem* input = nullptr;
};

}  // namespace wf::test
