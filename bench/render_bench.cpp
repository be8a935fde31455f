// Frame time of the render demo scene (software GL under SDL's offscreen driver or Xvfb) and
// the draw calls per frame; a headless variant measures the visibility and effects work alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "session/game_types.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"

namespace wf {
namespace {

std::unique_ptr<Engine> DemoEngine(bool window, RenderSystem** rs) {
  EngineOptions o;
  o.contentDir = WF_CONTENT_DIR;
  o.headless = !window;
  auto e = std::make_unique<Engine>(o);
  RegisterPlatformTypes(e->Types());
  RegisterGameTypes(e->Types());  // the demo's interface uses the game's widgets
  RenderSystemOptions ro;
  ro.window = window;
  ro.hidden = true;
  ro.vsync = false;
  ro.width = 1280;
  ro.height = 720;
  *rs = &e->AddSubsystem<RenderSystem>(*e, ro);
  e->Scenes().LoadSceneFile("scenes/render_demo.json");
  for (int i = 0; i < 10; ++i) e->RunFrame(1.0f / 60);
  return e;
}

void BM_RenderDemoFrame(benchmark::State& state) {
  RenderSystem* rs = nullptr;
  auto e = DemoEngine(true, &rs);
  if (!rs->HasWindow()) {
    state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen or run under xvfb-run)");
    return;
  }
  for (auto _ : state) e->RunFrame(1.0f / 60);
  state.counters["draw_calls"] = rs->Stats().drawCalls;
  state.counters["shadow_draws"] = rs->Stats().shadowDrawCalls;
  state.counters["triangles"] = rs->Stats().triangles;
  state.counters["lights"] = rs->Stats().lights;
}
BENCHMARK(BM_RenderDemoFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_RenderDemoFrameHeadless(benchmark::State& state) {
  RenderSystem* rs = nullptr;
  auto e = DemoEngine(false, &rs);
  for (auto _ : state) e->RunFrame(1.0f / 60);
  state.counters["visible_renderers"] = rs->Stats().visibleRenderers;
}
BENCHMARK(BM_RenderDemoFrameHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf
