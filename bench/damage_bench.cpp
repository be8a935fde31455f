// Costs of one crash hit on a 20,000-vertex body: the dent through the plain loop over every
// vertex (the reference) and through the vertex tree, for hits from a graze to a full-strength
// hit; the rebuild of the body's convex hull; and the whole FinalizeDamage.
//
// The body is a car-sized ellipsoid (1.8 × 1.4 × 4.4 m) of 20,100 vertices. Hits land on its
// front corner with the force towards the centre; R is the squared-distance bound (the reach
// is √R metres): 0.06 (the weakest contact that counts, E just above 1: scrapes, kerbs and
// the repeated reports of a lasting contact; 0.24 m), 0.3 (E 5, a firm knock; 0.55 m),
// 1 (E 17, a crash at about 60 km/h; 1 m) and 3 (the largest a full-strength hit makes,
// 1.73 m).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "damage/dent_index.h"
#include "damage/vehicle_damage_controller.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "session/game_controller.h"

namespace wf {
namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<Mesh> BodyMesh() {
  auto m = meshgen::Sphere(1.0f, 200, 99);  // 201 × 100 vertices
  std::vector<Vec3> v = m->Vertices();
  for (Vec3& p : v) p = Vec3::Scale(p, {0.9f, 0.7f, 2.2f});
  m->SetVertices(v);
  m->RecalculateNormals();
  m->RecalculateBounds();
  // Numbered in the vertex tree's order, as the game numbers the meshes it dents.
  m->RenumberVertices(DentIndex::TreeOrder(m->Vertices()));
  return m;
}

const Curve& Falloff() {
  static const Curve c = Curve::Linear(0, 1, 1, 0);
  return c;
}
/// The falloff the shipped car bodies use: four keys, flat at each.
const Curve& BodyFalloff() {
  static const Curve c({{0, 1, 0, 0}, {0.35f, 0.82f, 0, 0}, {0.7f, 0.35f, 0, 0}, {1, 0, 0, 0}});
  return c;
}

/// A hit on the front corner; successive hits alternate the force so the body stays put.
DentParams Hit(float radiusSq, int n, const Curve* falloff = &Falloff()) {
  DentParams p;
  p.point = Vec3::Scale(Vec3(0.5f, 0.2f, 0.84f).Normalized(), {0.9f, 0.7f, 2.2f});
  p.radiusSq = radiusSq;
  p.force = (-p.point).Normalized() * 20.0f * ((n & 1) ? -1.0f : 1.0f);
  p.scale = 0.006f;
  p.deformMultiplier = 0.3f;
  p.falloff = falloff;
  p.useNoise = true;
  p.noiseSize = 10.0f;
  return p;
}

/// Squared reach of a hit from the benchmark's argument (hundredths).
float RadiusSqOf(const benchmark::State& state) { return static_cast<float>(state.range(0)) / 100.0f; }
std::string RadiusLabel(float radiusSq) { return "R = " + std::to_string(radiusSq).substr(0, 4); }
/// The falloff from the benchmark's second argument, when it has one: 0 straight, 1 the bodies'.
const Curve* FalloffOf(const benchmark::State& state) {
  return state.range(1) != 0 ? &BodyFalloff() : &Falloff();
}
std::string FalloffLabel(const benchmark::State& state) {
  return state.range(1) != 0 ? ", body falloff (4 keys)" : ", straight falloff";
}

/// One timed dent per iteration; `restore` puts the body back first, outside the timed part.
template <class Restore, class DentOnce>
void TimeEachDent(benchmark::State& state, Restore&& restore, DentOnce&& dent) {
  for (auto _ : state) {
    restore();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(dent());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

// Each iteration dents the undamaged body once (restored outside the timed part), so the
// figures are those of a first hit; later hits on dented areas cost the tree a little more
// (the noise of a moved vertex is computed again, as the plain loop always does).
void BM_DentPlainLoop(benchmark::State& state) {
  const std::vector<Vec3> pristine = BodyMesh()->Vertices();
  std::vector<Vec3> v = pristine;
  const float r = RadiusSqOf(state);
  const DentParams hit = Hit(r, 0, FalloffOf(state));
  TimeEachDent(
      state, [&] { v = pristine; }, [&] { return DentAllVertices(v, hit); });
  state.SetLabel(RadiusLabel(r) + FalloffLabel(state) + ", " + std::to_string(v.size()) + " vertices");
}
BENCHMARK(BM_DentPlainLoop)
    ->ArgsProduct({{6, 30, 100, 300}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

/// The body and its vertex tree (keeping the noise, as the game's shared trees do), and the
/// working copies of both that each hit dents.
struct TreeBody {
  std::vector<Vec3> pristine = BodyMesh()->Vertices();
  std::vector<Vec3> v = pristine;
  DentIndex built = BuiltOver(pristine);
  DentIndex index = built;
  void Restore() {
    v = pristine;
    index = built;
  }
  static DentIndex BuiltOver(const std::vector<Vec3>& verts) {
    DentIndex tree;
    tree.Build(verts, 10.0f);
    return tree;
  }
};

void BM_DentTree(benchmark::State& state) {
  TreeBody body;
  const float r = RadiusSqOf(state);
  size_t visited = 0;
  const DentParams hit = Hit(r, 0, FalloffOf(state));
  TimeEachDent(
      state, [&] { body.Restore(); },
      [&] {
        const bool any = body.index.Dent(body.v, hit);
        visited += body.index.LastVisited();
        return any;
      });
  int inRange = 0;
  for (const Vec3& x : body.pristine) inRange += (x - hit.point).SqrMagnitude() < r;
  state.counters["visited"] = static_cast<double>(visited) / static_cast<double>(state.iterations());
  state.counters["in_range"] = inRange;
  state.SetLabel(RadiusLabel(r) + FalloffLabel(state));
}
BENCHMARK(BM_DentTree)
    ->ArgsProduct({{6, 30, 100, 300}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Both dents of the same hit, one after the other in each iteration so that the machine's
// drifts touch both alike: their times and the ratio plain / tree (the figure to watch).
void BM_DentRatio(benchmark::State& state) {
  TreeBody body;
  const DentParams hit = Hit(RadiusSqOf(state), 0, FalloffOf(state));
  std::vector<double> plain, tree;
  for (auto _ : state) {
    body.v = body.pristine;
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(DentAllVertices(body.v, hit));
    plain.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    body.Restore();
    t0 = Clock::now();
    benchmark::DoNotOptimize(body.index.Dent(body.v, hit));
    tree.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    state.SetIterationTime(tree.back());
  }
  auto median = [](std::vector<double> x) {
    std::nth_element(x.begin(), x.begin() + x.size() / 2, x.end());
    return x[x.size() / 2];
  };
  const double p = median(plain), t = median(tree);
  state.counters["plain_us"] = p * 1e6;
  state.counters["tree_us"] = t * 1e6;
  state.counters["ratio"] = p / t;
  state.SetLabel(RadiusLabel(RadiusSqOf(state)) + FalloffLabel(state));
}
BENCHMARK(BM_DentRatio)
    ->ArgsProduct({{6, 30, 100, 300}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A second hit next to the first (the next contact point, or the next report of a lasting
// contact): most vertices in range moved already, so the tree computes their noise again, as
// the plain loop always does.
DentParams NextHit(float radiusSq) {
  DentParams p = Hit(radiusSq, 0);
  p.point = p.point + Vec3(0.03f, -0.02f, 0.01f);
  return p;
}

void BM_DentPlainLoopSecondHit(benchmark::State& state) {
  std::vector<Vec3> once = BodyMesh()->Vertices();
  const float r = RadiusSqOf(state);
  DentAllVertices(once, Hit(r, 0));
  std::vector<Vec3> v = once;
  const DentParams hit = NextHit(r);
  TimeEachDent(
      state, [&] { v = once; }, [&] { return DentAllVertices(v, hit); });
  state.SetLabel(RadiusLabel(r));
}
BENCHMARK(BM_DentPlainLoopSecondHit)
    ->Arg(6)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_DentTreeSecondHit(benchmark::State& state) {
  std::vector<Vec3> once = BodyMesh()->Vertices();
  const float r = RadiusSqOf(state);
  DentIndex afterFirst;
  afterFirst.Build(once, 10.0f);
  afterFirst.Dent(once, Hit(r, 0));
  std::vector<Vec3> v = once;
  DentIndex index = afterFirst;
  const DentParams hit = NextHit(r);
  TimeEachDent(
      state,
      [&] {
        v = once;
        index = afterFirst;
      },
      [&] { return index.Dent(v, hit); });
  state.SetLabel(RadiusLabel(r));
}
BENCHMARK(BM_DentTreeSecondHit)
    ->Arg(6)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_DentTreeBuild(benchmark::State& state) {
  const std::vector<Vec3> v = BodyMesh()->Vertices();
  for (auto _ : state) {
    DentIndex index;
    index.Build(v, 10.0f);
    benchmark::DoNotOptimize(index.IsFor(v));
  }
  state.SetLabel("once per mesh, at set-up");
}
BENCHMARK(BM_DentTreeBuild)->Unit(benchmark::kMillisecond);

/// A driving-level engine with one vehicle whose body is the 20,000-vertex mesh with a
/// convex mesh collider on the moving body.
struct Rig {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  VehicleDamageController* damage = nullptr;
  MeshCollider* collider = nullptr;
  PhysicsSystem* physics = nullptr;

  Rig() {
    CreateObject("GameController")->AddComponent<GameController>()->isGame = false;
    physics = &PhysicsSystem::Of(*engine);
    physics->SetGravity({0, 0, 0});
    Object* root = CreateObject("Car");
    root->AddComponent<RigidBody>()->SetMass(1400);
    damage = root->AddComponent<VehicleDamageController>();
    Object* body = CreateObject("Body", root);
    body->AddComponent<MeshFilter>()->SetSharedMesh(BodyMesh());
    body->AddComponent<MeshRenderer>();
    collider = body->AddComponent<MeshCollider>();
    engine->RunFrame(0.02f);
    damage->MakeWorkingCopy(Record());  // as the first hit that reaches the body does
  }
  DamageMeshData& Record() { return damage->DamageableMeshes()[0]; }
};

void BM_HullRebuild(benchmark::State& state) {
  Rig rig;
  DamageMeshData& r = rig.Record();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r.Index->Dent(r.Verts, Hit(0.3f, n++));
    state.ResumeTiming();
    rig.damage->RefreshCollider(r);  // the reduced point set and the collider re-pointed
    rig.physics->FixedStep(0.02f);   // the physics world rebuilds the shape before stepping
  }
  state.counters["hull_points"] = r.HullMesh ? r.HullMesh->VertexCount() : 0;
  state.SetLabel("point set + physics rebuild + one step");
}
BENCHMARK(BM_HullRebuild)->Unit(benchmark::kMicrosecond);

void BM_HullRebuildFromFullMesh(benchmark::State& state) {
  Rig rig;
  DamageMeshData& r = rig.Record();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r.Index->Dent(r.Verts, Hit(0.3f, n++));
    r.Mesh->SetVertices(r.Verts);
    state.ResumeTiming();
    rig.collider->SetMesh(nullptr);
    rig.collider->SetMesh(r.Mesh);  // the physics world reduces the 20,000 vertices itself
    rig.physics->FixedStep(0.02f);
  }
  state.SetLabel("for comparison: the render mesh handed to the physics world");
}
BENCHMARK(BM_HullRebuildFromFullMesh)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepIdle(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) rig.physics->FixedStep(0.02f);
  state.SetLabel("the same step without a rebuild");
}
BENCHMARK(BM_PhysicsStepIdle)->Unit(benchmark::kMicrosecond);

void BM_SetDamage(benchmark::State& state) {
  Rig rig;
  const Vec3 p = Hit(0.3f, 0).point;
  int n = 0;
  for (auto _ : state) {
    DamageData d;
    d.DamagePoint = p;
    d.DamageForce = (-p).Normalized() * 5.0f * ((n++ & 1) ? -1.0f : 1.0f);
    d.SurfaceNormal = d.DamageForce.Normalized();
    rig.damage->SetDamage(d);
  }
  rig.Record().Damaged = false;
  state.SetLabel("one point of a typical contact (E 5, R 0.3): mesh, parts");
}
BENCHMARK(BM_SetDamage)->Unit(benchmark::kMicrosecond);

void BM_FinalizeDamage(benchmark::State& state) {
  Rig rig;
  DamageMeshData& r = rig.Record();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r.Index->Dent(r.Verts, Hit(0.3f, n++), &r.Moved);
    r.Damaged = true;
    state.ResumeTiming();
    rig.damage->FinalizeDamage();
  }
  state.SetLabel("after a hit of R 0.3: vertices, normals of the dent, bounds, hull point set");
}
BENCHMARK(BM_FinalizeDamage)->Unit(benchmark::kMicrosecond);

/// A driving-level engine with cars that all show one 20,000-vertex body (with a convex mesh
/// collider on the moving body), none of them dented yet.
struct Fleet {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::vector<VehicleDamageController*> cars;

  explicit Fleet(int count) {
    CreateObject("GameController")->AddComponent<GameController>()->isGame = false;
    PhysicsSystem::Of(*engine).SetGravity({0, 0, 0});
    const std::shared_ptr<Mesh> body = BodyMesh();
    for (int i = 0; i < count; ++i) {
      Object* root = CreateObject("Car " + std::to_string(i));
      root->transform().SetPosition({10.0f * static_cast<float>(i), 0, 0});
      root->AddComponent<RigidBody>()->SetMass(1400);
      cars.push_back(root->AddComponent<VehicleDamageController>());
      Object* o = CreateObject("Body", root);
      o->AddComponent<MeshFilter>()->SetSharedMesh(body);
      o->AddComponent<MeshRenderer>();
      o->AddComponent<MeshCollider>();
    }
    engine->RunFrame(0.02f);
  }
  /// One point of a typical contact (E 5, R 0.3) on the front corner of a car, rebuilt as a
  /// contact report is.
  static void Knock(VehicleDamageController& car) {
    DamageData d;
    d.DamagePoint = car.transform().TransformPoint(Hit(0.3f, 0).point);
    d.DamageForce = (car.CenterPoint() - d.DamagePoint).Normalized() * 5.0f;
    d.SurfaceNormal = d.DamageForce.Normalized();
    car.SetDamage(d);
    car.FinalizeDamage();
  }
};

// A car's first hit: what it makes of its own then (the working copy of the vertices, the
// vertex tree, its own copy of the mesh with the first normals, bounds and hull point set)
// besides the dent itself. Argument 1: another car has dented the body before, so the
// body's tree and recalculated normals are there to copy; 0: the first dent of that body in
// the engine, which builds them.
void BM_FirstHit(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const int perFleet = shared ? 9 : 1;
  std::unique_ptr<Fleet> fleet;
  int next = perFleet;
  for (auto _ : state) {
    if (next == perFleet) {
      state.PauseTiming();
      fleet.reset();
      fleet = std::make_unique<Fleet>(perFleet);
      next = 0;
      if (shared) Fleet::Knock(*fleet->cars[next++]);
      state.ResumeTiming();
    }
    Fleet::Knock(*fleet->cars[static_cast<size_t>(next++)]);
  }
  fleet.reset();
  state.SetLabel(shared ? "the body dented on another car before" : "the body's first dent in the engine");
}
BENCHMARK(BM_FirstHit)->Arg(1)->Arg(0)->Iterations(64)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf
