// The game's many-car scene as the benchmarks drive it: sedans on the test level's skid pad,
// each with its own random driver.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

#include "platform/math/quat.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "test_level_engine.h"
#include "vehicle/moto_random.h"

namespace wf::bench {

/// A grid of sedans on the skid pad, 12 m apart, each with its own random driver, settled
/// and under way.
inline void PlaceRandomCars(Engine& engine, int cars) {
  auto sedan = engine.Assets().Load<Template>("templates/vehicles/sedan.json");
  for (int i = 0; i < cars; ++i) {
    const Vec3 at{50.0f + 12.0f * static_cast<float>(i % 8), 0.1f, 0.0f + 12.0f * static_cast<float>(i / 8)};
    Object* car = Instantiate(*sedan, at, Quat::Euler(0, 37.0f * static_cast<float>(i), 0));
    car->AddComponent<MotoRandom>();
  }
  engine.RunFor(2.0f, 0.02f);
}

/// Drives `cars` sedans at random on the test level for `seconds` simulated seconds after two
/// to settle; the CPU time of those seconds, or a negative value when the level did not load.
inline double DriveRandomCars(benchmark::State& state, int cars, int seconds, uint64_t seed) {
  auto engine = TestLevelEngine(state, 0.02f, nullptr, seed);
  if (!engine) return -1;
  PlaceRandomCars(*engine, cars);
  const std::clock_t c0 = std::clock();
  for (int i = 0; i < seconds * 50; ++i) engine->RunFrame(0.02f);
  return static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
}

}  // namespace wf::bench
