// Cost of one physics step for cars on four wheels. Each car is a 1500 kg body with a shell
// and four ray-cast wheels (13 tyre sub-steps below 40 m/s).
//   Flat / Terrain: cars driving in circles on a flat ground or a height-field terrain, none
//   of them asleep;
//   Crash: cars on a ring driving at its centre at 20 m/s, their shells convex hulls of a
//   rounded box mesh as deformable bodies have: they crash, pile up and push each other;
//   RandomInputs: cars far apart on a flat ground, each with throttle, brake and steering
//   changed every half second from a fixed random sequence, so that tyres grip, slide, lock
//   and spin up as under random drivers, without crashes that change from build to build;
//   HullRebuild: one dented car: its shell mesh changes every step and its hull is rebuilt.
// "body_s" is the step's time per car, "wheel_s" per wheel, "veh_s_per_s" how many simulated
// vehicle-seconds one core computes per CPU-second (physics only).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/geometry/mesh.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace wf {
namespace {

constexpr float kStep = 0.02f;

void MakeFlatGround() {
  Object* floor = CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
}

void MakeTerrain() {
  Object* t = CreateObject("Terrain");
  t->transform().SetPosition({-200, -2, -200});
  const int n = 257;
  std::vector<float> h(static_cast<size_t>(n * n));
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x)
      h[static_cast<size_t>(z * n + x)] =
          0.5f + 0.1f * std::sin(x * 0.07f) * std::cos(z * 0.05f) + 0.02f * std::sin(x * 0.9f + z * 0.7f);
  t->AddComponent<TerrainCollider>()->SetHeights(n, n, std::move(h), {400, 8, 400});
}

struct BenchCar {
  RigidBody* body;
  MeshCollider* hull = nullptr;
  std::vector<PhysicsWheel*> wheels;
};

BenchCar MakeCar(const Vec3& pos, const Quat& rot, std::shared_ptr<Mesh> shellMesh) {
  BenchCar car;
  Object* root = CreateObject("Car");
  root->transform().SetPositionAndRotation(pos, rot);
  Object* shell = CreateObject("Shell", root);
  shell->transform().SetLocalPosition({0, 0.5f, 0});
  if (shellMesh) {
    car.hull = shell->AddComponent<MeshCollider>();
    car.hull->SetConvex(true);
    car.hull->SetMesh(std::move(shellMesh));
  } else {
    shell->AddComponent<BoxCollider>()->SetSize({1.8f, 0.6f, 4.2f});
  }
  car.body = root->AddComponent<RigidBody>();
  car.body->SetMass(1500);
  car.body->SetCenterOfMass({0, 0.3f, 0});
  car.body->SetDrag(0.1f);
  const Vec3 places[4] = {{-0.8f, 0, 1.35f}, {0.8f, 0, 1.35f}, {-0.8f, 0, -1.35f}, {0.8f, 0, -1.35f}};
  for (const Vec3& p : places) {
    Object* w = CreateObject("Wheel", root);
    w->transform().SetLocalPosition(p);
    PhysicsWheel* pw = w->AddComponent<PhysicsWheel>();
    pw->ConfigureSubsteps(40, 13, 8);
    car.wheels.push_back(pw);
  }
  return car;
}

void Settle(PhysicsSystem& physics, int steps) {
  for (int i = 0; i < steps; ++i) {
    physics.FixedStep(kStep);
    physics.AfterFixedStep();
  }
}

void Report(benchmark::State& state, int cars) {
  state.counters["body_s"] =
      benchmark::Counter(cars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["wheel_s"] = benchmark::Counter(
      4.0 * cars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["veh_s_per_s"] =
      benchmark::Counter(cars * kStep, benchmark::Counter::kIsIterationInvariantRate);
}

void CarsStep(benchmark::State& state, bool terrain) {
  const int cars = static_cast<int>(state.range(0));
  Engine engine(EngineOptions{});
  PhysicsSystem& physics = PhysicsSystem::Of(engine);
  if (terrain)
    MakeTerrain();
  else
    MakeFlatGround();
  const int columns = 8;
  for (int i = 0; i < cars; ++i) {
    const float x = (i % columns - columns / 2) * 22.0f, z = (i / columns - 3) * 22.0f;
    float y = 0.55f;
    RaycastHit hit;
    if (terrain && physics.Raycast({x, 50, z}, {0, -1, 0}, 100, LayerSet::All(), hit)) y += hit.point.y;
    BenchCar car = MakeCar({x, y, z}, Quat::Identity(), nullptr);
    car.wheels[2]->SetMotorTorque(350);
    car.wheels[3]->SetMotorTorque(350);
    car.wheels[0]->SetSteerAngle(i % 2 ? 15.0f : -15.0f);
    car.wheels[1]->SetSteerAngle(i % 2 ? 15.0f : -15.0f);
  }
  Settle(physics, 100);  // settle and get moving before measuring
  for (auto _ : state) {
    physics.FixedStep(kStep);
    physics.AfterFixedStep();
  }
  Report(state, cars);
}

void BM_PhysicsStepFlat(benchmark::State& state) { CarsStep(state, false); }
void BM_PhysicsStepTerrain(benchmark::State& state) { CarsStep(state, true); }

void BM_PhysicsStepCrash(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  Engine engine(EngineOptions{});
  PhysicsSystem& physics = PhysicsSystem::Of(engine);
  MakeFlatGround();
  auto shell = meshgen::RoundedBox({1.8f, 0.6f, 4.2f}, 0.15f, 4);
  std::vector<BenchCar> all;
  for (int i = 0; i < cars; ++i) {
    const float a = 360.0f * i / cars;
    const Quat facing = Quat::AngleAxis(a + 180.0f, Vec3::Up());  // nose to the centre
    all.push_back(MakeCar(facing * Vec3(0, 0, -25) + Vec3(0, 0.55f, 0), facing, shell->Clone()));
  }
  Settle(physics, 30);
  for (BenchCar& c : all) {
    c.body->SetVelocity(c.body->transform().Forward() * 20.0f);
    for (PhysicsWheel* w : c.wheels) w->SetAngularVelocity(20.0f / w->radius);
    c.wheels[2]->SetMotorTorque(500);
    c.wheels[3]->SetMotorTorque(500);
  }
  int step = 0;
  for (auto _ : state) {
    physics.FixedStep(kStep);
    physics.AfterFixedStep();
    if (++step % 300 == 0) {  // a new pile-up every 6 s of simulated time
      state.PauseTiming();
      for (int i = 0; i < cars; ++i) {
        const float a = 360.0f * i / cars;
        const Quat facing = Quat::AngleAxis(a + 180.0f, Vec3::Up());
        all[static_cast<size_t>(i)].body->transform().SetPositionAndRotation(
            facing * Vec3(0, 0, -25) + Vec3(0, 0.55f, 0), facing);
        all[static_cast<size_t>(i)].body->SetVelocity(facing * Vec3(0, 0, 20));
        all[static_cast<size_t>(i)].body->SetAngularVelocity({});
      }
      state.ResumeTiming();
    }
  }
  Report(state, cars);
}

void BM_PhysicsStepRandomInputs(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  Engine engine(EngineOptions{});
  PhysicsSystem& physics = PhysicsSystem::Of(engine);
  Object* floor = CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({3000, 1, 3000});
  std::vector<BenchCar> all;
  auto start = [](int i) { return Vec3((i % 8 - 4) * 60.0f, 0.55f, (i / 8 - 2) * 60.0f); };
  for (int i = 0; i < cars; ++i)
    all.push_back(MakeCar(start(i), Quat::AngleAxis(37.0f * i, Vec3::Up()), nullptr));
  uint32_t seed = 12345;
  auto next = [&seed] {  // a fixed sequence in [0, 1)
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  auto drive = [&] {
    for (BenchCar& c : all) {
      const float motor = -200.0f + 900.0f * next();
      const float brake = next() < 0.25f ? 4000.0f * next() : 0.0f;
      const float steer = -30.0f + 60.0f * next();
      for (size_t w = 0; w < c.wheels.size(); ++w) {
        c.wheels[w]->SetMotorTorque(w >= 2 ? motor : 0.0f);
        c.wheels[w]->SetBrakeTorque(brake);
        if (w < 2) c.wheels[w]->SetSteerAngle(steer);
      }
    }
  };
  drive();
  Settle(physics, 50);
  int step = 0;
  for (auto _ : state) {
    if (++step % 25 == 0) drive();
    if (step % 1500 == 0) {  // back to the start every 30 s of simulated time, to stay on the ground
      state.PauseTiming();
      for (int i = 0; i < cars; ++i) {
        all[static_cast<size_t>(i)].body->transform().SetPosition(start(i));
        all[static_cast<size_t>(i)].body->SetVelocity({});
      }
      state.ResumeTiming();
    }
    physics.FixedStep(kStep);
    physics.AfterFixedStep();
  }
  Report(state, cars);
}

void BM_PhysicsHullRebuild(benchmark::State& state) {
  Engine engine(EngineOptions{});
  PhysicsSystem& physics = PhysicsSystem::Of(engine);
  MakeFlatGround();
  auto mesh = meshgen::RoundedBox({1.8f, 0.6f, 4.2f}, 0.15f, static_cast<int>(state.range(0)));
  BenchCar car = MakeCar({0, 0.55f, 0}, Quat::Identity(), mesh);
  Settle(physics, 30);
  std::vector<Vec3> verts = mesh->Vertices();
  for (auto _ : state) {
    // A dent: push the vertices near one corner inwards a little.
    for (Vec3& v : verts)
      if (v.z > 1.8f && v.x > 0.5f) v.z -= 0.001f;
    mesh->SetVertices(verts);
    physics.FixedStep(kStep);
    physics.AfterFixedStep();
  }
  state.counters["vertices"] = static_cast<double>(verts.size());
}

BENCHMARK(BM_PhysicsStepFlat)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepTerrain)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepCrash)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepRandomInputs)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsHullRebuild)->Arg(4)->Arg(12)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf
