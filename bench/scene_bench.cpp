// Costs of the scene core: creating objects from templates and one frame's dispatch.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/scene/asset_store.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_json.h"
#include "platform/scene/template.h"

namespace wf {
namespace {

// A component with little work of its own: it gives the template a plain value and an object
// reference to fill in, and each frame one Update to call.
class Spinner : public Component {
 public:
  float speed = 1.0f;
  float angle = 0.0f;
  Ref<Object> target;
  void VisitFields(FieldVisitor& f) override {
    f("speed", speed);
    f("target", target);
  }
  void Update() override { angle += speed * 0.016f; }
};

// Builds the template from JSON in memory, so no file access enters the figure. The root's Spinner
// names the child "Lid" as its target, a reference between the template's two objects.
std::shared_ptr<Template> MakeTemplate() {
  auto t = std::make_shared<Template>();
  t->MutableData().file = "bench";
  t->MutableData().root = nlohmann::json::parse(R"({
    "name": "Crate", "components": [{"type": "Spinner", "speed": 2, "target": "Lid"}],
    "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "Spinner"}]}]})");
  return t;
}

void BM_InstantiateTemplates(benchmark::State& state) {
  auto t = MakeTemplate();
  std::unique_ptr<Engine> engine;
  for (auto _ : state) {
    state.PauseTiming();
    engine.reset();  // tearing down the previous batch is not part of the figure
    // The reset above has to come first: assigning straight away would construct the new engine
    // while the old one still existed.
    engine = std::make_unique<Engine>();
    // The template refers to its components by name, so every fresh engine needs the type
    // registered before anything is instantiated.
    engine->Types().Component<Spinner>("Spinner");
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(Instantiate(*t));
  }

  // An item is one template, not one object, so the objects created are twice this count.
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetLabel("10,000 two-object templates per iteration");
}
BENCHMARK(BM_InstantiateTemplates)->Unit(benchmark::kMillisecond);

void BM_FrameDispatch10k(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 10000; ++i) CreateObject("o")->AddComponent<Spinner>();
  // An untimed frame first, so that the components' first-frame work stays out of the figure.
  engine.RunFrame(0.016f);
  for (auto _ : state) engine.RunFrame(0.016f);
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetLabel("one frame over 10,000 updating components");
}
BENCHMARK(BM_FrameDispatch10k)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf
