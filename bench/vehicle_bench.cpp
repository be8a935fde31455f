// Per-step cost of the vehicle body and its four wheels (game side only; the physics world's
// own step is measured elsewhere): the settled body of the physics test scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

#include "platform/math/quat.h"
#include "platform/physics/physics.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/setup/platform.h"
#include "random_cars.h"
#include "session/game_controller.h"
#include "session/game_types.h"
#include "test_level_engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/moto_random.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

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

using wf::bench::DriveRandomCars;
using wf::bench::PlaceRandomCars;

void ReportRandomCars(benchmark::State& state, int cars, double steps, double cpu) {
  state.counters["veh_s_per_cpu_s"] = steps * 0.02 * cars / cpu;
  state.counters["us_per_car_step"] = cpu / steps / cars * 1e6;
  state.counters["realtime_x"] = steps * 0.02 / cpu;
}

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
  PlaceRandomCars(*engine, cars);
  constexpr int kStepsPerIteration = 50;  // one simulated second
  double cpu = 0;
  for (auto _ : state) {
    const std::clock_t c0 = std::clock();
    for (int i = 0; i < kStepsPerIteration; ++i) engine->RunFrame(0.02f);
    cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  }
  ReportRandomCars(state, cars, static_cast<double>(state.iterations()) * kStepsPerIteration, cpu);
}
BENCHMARK(BM_TestTrackRandomCars)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->Arg(30)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// The same over four seeds of the random drivers, 30 simulated seconds each. Which crashes
// happen changes with every change to the contacts or the tyres (down to rounding), and with
// it one seed's figure by 5-15%; the mean over four scenes moves about half as much, so this
// is the figure to compare two builds by (with several interleaved runs of each).
void BM_TestTrackRandomCarsSeeds(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  constexpr int kSeconds = 30;
  double cpu = 0, steps = 0;
  for (auto _ : state) {
    for (uint64_t seed : {11u, 22u, 33u, 44u}) {
      const double c = DriveRandomCars(state, cars, kSeconds, seed);
      if (c < 0) return;
      cpu += c;
      steps += kSeconds * 50;
      // Each scene's own cost per car and step, to tell a build's change from one scene's.
      state.counters["us_seed" + std::to_string(seed)] = c / (kSeconds * 50) / cars * 1e6;
    }
  }
  ReportRandomCars(state, cars, steps, cpu);
}
BENCHMARK(BM_TestTrackRandomCarsSeeds)->Arg(20)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
