// Driving tests on the test level: headless, one physics step per frame of 0.02 s, the level's
// game controller told to set nothing up (so no player rig takes the car), cars spawned from
// their templates and driven through a scripted control source.
#pragma once

#include <cmath>
#include <string>

#include "platform/math/quat.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/i_car_control.h"

namespace wf::test {

/// A control source whose pedals and steering the test sets directly.
struct ScriptedControl : ICarControl {
  float accel = 0, brake = 0, steer = 0;
  bool handBrake = false;
  float Acceleration() const override { return accel; }
  float BrakeReverse() const override { return brake; }
  float Horizontal() const override { return steer; }
  bool HandBrake() const override { return handBrake; }
};

class TrackTest : public EngineTest {
 protected:
  static constexpr float kDt = 0.02f;
  EngineSetup Setup() const override {
    EngineSetup s;
    s.fixedDelta = kDt;
    return s;
  }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(engine->Scenes().LoadSceneFile("scenes/test_track.json"), nullptr);
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    gc->isGame = false;
  }

  /// Spawns a vehicle template's root at a position with a heading (degrees about up).
  Object* SpawnVehicle(const std::string& path, const Vec3& position, float heading = 0.0f) {
    auto t = engine->Assets().Load<Template>(path);
    if (!t) return nullptr;
    return Instantiate(*t, position, Quat::Euler(0, heading, 0));
  }
  CarController* SpawnCar(const std::string& path, const Vec3& position, float heading = 0.0f) {
    Object* o = SpawnVehicle(path, position, heading);
    CarController* car = o ? o->GetComponent<CarController>() : nullptr;
    if (car) car->SetCarControl(&control);
    return car;
  }
  CarController* SpawnSedan(const Vec3& position = {0, 0.1f, -175}, float heading = 0.0f) {
    return SpawnCar("templates/vehicles/sedan.json", position, heading);
  }
  /// Runs physics steps (one per frame).
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame(kDt);
  }
  void Seconds(float s) { Steps(static_cast<int>(std::lround(s / kDt))); }
  /// Runs steps until pred() holds or `limit` seconds pass; returns the seconds taken (or -1).
  template <class F>
  float RunUntil(F pred, float limit) {
    const int n = static_cast<int>(limit / kDt);
    for (int i = 1; i <= n; ++i) {
      engine->RunFrame(kDt);
      if (pred()) return static_cast<float>(i) * kDt;
    }
    return -1.0f;
  }
  static float Kmh(const CarController& car) { return car.CurrentSpeed() * 3.6f; }

  ScriptedControl control;
};

}  // namespace wf::test
