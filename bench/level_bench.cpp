// Level load time and memory per car.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <unistd.h>

#include "damage/vehicle_damage_controller.h"
#include "platform/geometry/mesh.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/scene/transform.h"
#include "platform/setup/platform.h"
#include "session/game_controller.h"
#include "session/game_types.h"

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

/// Bytes of the heap in use (allocated and not freed), or 0 where the C library cannot tell.
double HeapBytes() {
#if defined(__GLIBC__) && defined(M_MMAP_MAX) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  return static_cast<double>(mallinfo2().uordblks);
#else
  return 0.0;
#endif
}

/// Dents every deformable mesh of a car once, at its first vertex with the force towards the
/// body's centre (a knock of E 20), each point rebuilt as a contact report is: what a car that
/// has crashed all round holds.
void DentEverywhere(wf::VehicleDamageController& damage) {
  const size_t meshes = damage.DamageableMeshes().size();
  for (size_t i = 0; i < meshes; ++i) {
    const wf::DamageMeshData& r = damage.DamageableMeshes()[i];
    wf::Object* o = r.MeshObject.Get();
    if (!o || r.Vertices().empty()) continue;
    wf::DamageData d;
    d.DamagePoint = o->transform().TransformPoint(r.Vertices()[0]);
    const wf::Vec3 in = (damage.CenterPoint() - d.DamagePoint).Normalized();
    d.DamageForce = in * 20.0f;
    d.SurfaceNormal = in;
    damage.SetDamage(d);
    damage.FinalizeDamage();
  }
}

// Memory a car adds once it is built and driving (its objects, bodies, wheels, sounds and
// effects, and what it does not share with the other cars), from the resident size and the
// heap in use before and after adding 30 sedans. With the argument 1 every deformable mesh
// of every added car is dented once, so the figure includes each car's own copies of its
// meshes and their deformation data.
void BM_MemoryPerCar(benchmark::State& state) {
  constexpr int kCars = 30;
  const bool dented = state.range(0) != 0;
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
    if (dented)
      if (auto* d = first->GetComponent<wf::VehicleDamageController>()) DentEverywhere(*d);
    engine->RunFor(0.1f, 0.02f);
    const double before = ResidentBytes(), heapBefore = HeapBytes();
    std::vector<wf::Object*> cars;
    for (int i = 0; i < kCars; ++i) {
      const wf::Vec3 at{50.0f + 12.0f * static_cast<float>(i % 8), 0.1f, 12.0f * static_cast<float>(i / 8)};
      cars.push_back(wf::Instantiate(*sedan, at, wf::Quat::Identity()));
    }
    engine->RunFor(1.0f, 0.02f);
    if (dented)
      for (wf::Object* car : cars)
        if (auto* d = car->GetComponent<wf::VehicleDamageController>()) DentEverywhere(*d);
    engine->RunFor(0.1f, 0.02f);
    const double after = ResidentBytes(), heapAfter = HeapBytes();
    state.counters["MB_per_car"] = (after - before) / kCars / (1024.0 * 1024.0);
    state.counters["heap_MB_per_car"] = (heapAfter - heapBefore) / kCars / (1024.0 * 1024.0);
  }
  state.SetLabel(dented ? "every mesh dented once" : "undamaged");
}
BENCHMARK(BM_MemoryPerCar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A cold load of each level after the test track in the build list (the argument is its build
// index), through the game controller's first frame, as when the player picks it. Counters:
// the meshes drawn (one draw per submesh of each renderer, before culling) and the rigid
// bodies the level starts with, player car included.
void BM_LoadLevel(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = MakeEngine();
    state.ResumeTiming();
    wf::Scene* s = engine->Scenes().LoadSceneNow(index);
    if (!s) {
      state.SkipWithError("the level did not load");
      break;
    }
    engine->RunFrame(0.02f);
    state.PauseTiming();
    int draws = 0;
    for (wf::MeshRenderer* r : wf::FindObjectsOfType<wf::MeshRenderer>())
      if (const wf::Mesh* m = r->DrawnMesh()) draws += m->SubMeshCount() > 0 ? m->SubMeshCount() : 1;
    state.counters["draws"] = draws;
    state.counters["bodies"] = static_cast<double>(wf::FindObjectsOfType<wf::RigidBody>().size());
    state.SetLabel(engine->Scenes().SceneNameAt(index));
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadLevel)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
