// Per-step cost of the vehicle body and its four wheels (game side only; the physics world's
// own step is measured elsewhere): the settled body of the physics test scene.
#include <benchmark/benchmark.h>

#include "core/game_types.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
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

}  // namespace
