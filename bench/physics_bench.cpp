// Cost of one physics step for cars on four wheels, on a flat ground and on a height-field
// terrain. Each car is a 1500 kg body with a box shell and four ray-cast wheels (13 tyre
// sub-steps below 40 m/s); the cars drive in circles so none of them sleeps.
// "body_s" is the step's time per car, "wheel_s" per wheel, "veh_s_per_s" how many
// simulated vehicle-seconds one core computes per CPU-second (physics only).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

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
      h[static_cast<size_t>(z * n + x)] = 0.5f + 0.1f * std::sin(x * 0.07f) * std::cos(z * 0.05f) +
                                          0.02f * std::sin(x * 0.9f + z * 0.7f);
  t->AddComponent<TerrainCollider>()->SetHeights(n, n, std::move(h), {400, 8, 400});
}

void MakeCar(const Vec3& pos, int index) {
  Object* root = CreateObject("Car");
  root->transform().SetPosition(pos);
  Object* shell = CreateObject("Shell", root);
  shell->transform().SetLocalPosition({0, 0.5f, 0});
  shell->AddComponent<BoxCollider>()->SetSize({1.8f, 0.6f, 4.2f});
  RigidBody* body = root->AddComponent<RigidBody>();
  body->SetMass(1500);
  body->SetCenterOfMass({0, 0.3f, 0});
  body->SetDrag(0.1f);
  const Vec3 places[4] = {{-0.8f, 0, 1.35f}, {0.8f, 0, 1.35f}, {-0.8f, 0, -1.35f}, {0.8f, 0, -1.35f}};
  for (int i = 0; i < 4; ++i) {
    Object* w = CreateObject("Wheel", root);
    w->transform().SetLocalPosition(places[i]);
    PhysicsWheel* pw = w->AddComponent<PhysicsWheel>();
    pw->ConfigureSubsteps(40, 13, 8);
    if (i >= 2) pw->SetMotorTorque(350);
    if (i < 2) pw->SetSteerAngle(index % 2 ? 15.0f : -15.0f);
  }
}

void CarsStep(benchmark::State& state, bool terrain) {
  const int cars = static_cast<int>(state.range(0));
  EngineOptions options;
  options.headless = true;
  Engine engine(options);
  PhysicsSystem& physics = PhysicsSystem::Of(engine);
  if (terrain) MakeTerrain();
  else MakeFlatGround();
  const int columns = 8;
  for (int i = 0; i < cars; ++i) {
    const float x = (i % columns - columns / 2) * 22.0f, z = (i / columns - 3) * 22.0f;
    float y = 0.55f;
    if (terrain) {
      RaycastHit hit;
      if (physics.Raycast({x, 50, z}, {0, -1, 0}, 100, LayerSet::All(), hit)) y += hit.point.y;
    }
    MakeCar({x, y, z}, i);
  }
  // Settle and get moving before measuring.
  for (int i = 0; i < 100; ++i) {
    physics.Step(kStep);
    physics.DeliverReports();
  }
  for (auto _ : state) {
    physics.Step(kStep);
    physics.DeliverReports();
  }
  state.counters["body_s"] = benchmark::Counter(cars, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  state.counters["wheel_s"] = benchmark::Counter(4.0 * cars, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
  state.counters["veh_s_per_s"] = benchmark::Counter(cars * kStep, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PhysicsStepFlat(benchmark::State& state) { CarsStep(state, false); }
void BM_PhysicsStepTerrain(benchmark::State& state) { CarsStep(state, true); }

BENCHMARK(BM_PhysicsStepFlat)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepTerrain)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf
