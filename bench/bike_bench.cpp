// Per-step cost of the motorbike's balance (lean target, steering lock, fall watch and the PD
// torque), on a bike settled on the test level and rolling through a turn.
#include <benchmark/benchmark.h>

#include "platform/math/quat.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/setup/platform.h"
#include "session/game_controller.h"
#include "session/game_types.h"
#include "test_level_engine.h"
#include "vehicle/bike_balance.h"
#include "vehicle/car_controller.h"
#include "vehicle/i_car_control.h"

namespace {

struct Steady : wf::ICarControl {
  float Acceleration() const override { return 0.3f; }
  float BrakeReverse() const override { return 0.0f; }
  float Horizontal() const override { return -0.4f; }
  bool HandBrake() const override { return false; }
};

void BM_BikeBalanceStep(benchmark::State& state) {
  auto engine = wf::bench::TestLevelEngine(state, 0.02f);
  if (!engine) return;
  auto bike = engine->Assets().Load<wf::Template>("templates/vehicles/bike.json");
  wf::Object* o = bike ? wf::Instantiate(*bike, wf::Vec3{120, 0.1f, 0}, wf::Quat::Identity()) : nullptr;
  wf::BikeBalance* balance = o ? o->GetComponent<wf::BikeBalance>() : nullptr;
  if (!balance) {
    state.SkipWithError("no bike");
    return;
  }
  Steady control;
  o->GetComponent<wf::CarController>()->SetCarControl(&control);
  engine->RunFor(3.0f, 0.02f);  // under way and leaning
  for (auto _ : state) {
    balance->FixedUpdate();
    benchmark::DoNotOptimize(balance->TargetLean());
  }
}
BENCHMARK(BM_BikeBalanceStep);

}  // namespace
