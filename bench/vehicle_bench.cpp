// Per-step cost of the vehicle body and its four wheels (game side only; the physics world's
// own step is measured elsewhere): the settled body of the physics test scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "core/game_types.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "core/game_controller.h"
#include "platform/math/quat.h"
#include "platform/physics/physics.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/template.h"
#include "vehicle/car_controller.h"
#include "vehicle/moto_random.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"
#include "test_level_engine.h"

namespace {

void BM_VehicleAndFourWheelsStep(benchmark::State& state) {
  wf::EngineOptions options;
  options.contentDir = WF_CONTENT_DIR;
  auto engine = wf::CreateEngine(options);
  wf::RegisterGameTypes(engine->Types());
  wf::Scene* s = engine->Scenes().LoadSceneFile("scenes/physics_test.json");
  wf::VehicleController* body = nullptr;
  for (wf::Object* root : s->Roots())
    if (root->Name() == "TestBody") body = root->GetComponent<wf::VehicleController>();
  engine->RunFor(2.0f);  // settled, every wheel grounded on the road
  for (auto _ : state) {
    body->FixedUpdate();
    for (const auto& w : body->Wheels) {
      w->SetMotorTorque(100);
      w->SetBrakeTorque(0);
      w->SetSteerAngle(5);
      w->FixedUpdate();
    }
    benchmark::DoNotOptimize(body->VehicleIsGrounded());
  }
}
BENCHMARK(BM_VehicleAndFourWheelsStep);

// Real-time factor of the test level, headless, with N sedans driven at random: simulated
// vehicle-seconds per CPU-second ("veh_s_per_cpu_s") and the CPU time of one whole frame (one
// physics step) per car ("us_per_car_step"). Each run drives the same 30 simulated seconds:
// the cost of a step grows as the cars crash and shed parts, so a run length left to the
// library (which picks more iterations on a faster machine or after a speed-up) would measure
// a different scene each time.
void BM_TestTrackRandomCars(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  auto engine = wf::bench::TestLevelEngine(state, 0.02f);
  if (!engine) return;
  auto sedan = engine->Assets().Load<wf::Template>("templates/vehicles/sedan.json");
  // A grid on the skid pad, 10 m apart, each car with its own random driver.
  for (int i = 0; i < cars; ++i) {
    const wf::Vec3 at{50.0f + 12.0f * static_cast<float>(i % 8), 0.1f, 0.0f + 12.0f * static_cast<float>(i / 8)};
    wf::Object* car = wf::Instantiate(*sedan, at, wf::Quat::Euler(0, 37.0f * static_cast<float>(i), 0));
    car->AddComponent<wf::MotoRandom>();
  }
  engine->RunFor(2.0f, 0.02f);  // settled and under way
  constexpr int kStepsPerIteration = 50;  // one simulated second
  double cpu = 0;
  for (auto _ : state) {
    const std::clock_t c0 = std::clock();
    for (int i = 0; i < kStepsPerIteration; ++i) engine->RunFrame(0.02f);
    cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  }
  const double steps = static_cast<double>(state.iterations()) * kStepsPerIteration;
  const double vehicleSeconds = steps * 0.02 * cars;
  state.counters["veh_s_per_cpu_s"] = vehicleSeconds / cpu;
  state.counters["us_per_car_step"] = cpu / steps / cars * 1e6;
  state.counters["realtime_x"] = steps * 0.02 / cpu;
}
BENCHMARK(BM_TestTrackRandomCars)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->Arg(30)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace
