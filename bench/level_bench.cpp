// Level load time and memory per car.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

#include "core/game_controller.h"
#include "core/game_types.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/setup/platform.h"

namespace {

std::unique_ptr<wf::Engine> MakeEngine() {
  wf::EngineOptions options;
  options.contentDir = WF_CONTENT_DIR;
  options.fixedDelta = 0.02f;
  auto engine = wf::CreateEngine(options);
  wf::RegisterGameTypes(engine->Types());
  return engine;
}

/// Resident memory of this process, bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A cold load: a fresh engine each time, so templates, meshes and materials are read and
// generated again, as when the player picks the level.
void BM_LoadTestTrack(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = MakeEngine();
    state.ResumeTiming();
    wf::Scene* s = engine->Scenes().LoadSceneNow("test_track");
    engine->RunFrame(0.02f);  // the game controller's set-up (rig, camera) runs in the first frame
    if (!s) {
      state.SkipWithError("test_track did not load");
      break;
    }
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTestTrack)->Unit(benchmark::kMillisecond)->Iterations(5);

// Memory a car adds once it is built and driving (meshes copied for damage, bodies, wheels,
// sounds and effects), from the resident size before and after adding 30 sedans.
void BM_MemoryPerCar(benchmark::State& state) {
  constexpr int kCars = 30;
  for (auto _ : state) {
    auto engine = MakeEngine();
    if (!engine->Scenes().LoadSceneNow("test_track")) {
      state.SkipWithError("test_track did not load");
      break;
    }
    if (wf::GameController* gc = wf::GameController::Instance()) gc->isGame = false;
    auto sedan = engine->Assets().Load<wf::Template>("templates/vehicles/sedan.json");
    wf::Object* first = wf::Instantiate(*sedan, wf::Vec3{40, 0.1f, -20}, wf::Quat::Identity());
    benchmark::DoNotOptimize(first);
    engine->RunFor(0.5f, 0.02f);
    const double before = ResidentBytes();
    for (int i = 0; i < kCars; ++i) {
      const wf::Vec3 at{50.0f + 12.0f * static_cast<float>(i % 8), 0.1f, 12.0f * static_cast<float>(i / 8)};
      wf::Instantiate(*sedan, at, wf::Quat::Identity());
    }
    engine->RunFor(1.0f, 0.02f);
    const double after = ResidentBytes();
    state.counters["MB_per_car"] = (after - before) / kCars / (1024.0 * 1024.0);
  }
}
BENCHMARK(BM_MemoryPerCar)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
