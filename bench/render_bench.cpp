// Frame time of the render demo scene (software GL under SDL's offscreen driver or Xvfb) and
// the draw calls per frame; a headless variant measures the visibility and effects work alone.
// The derby frame is the many-car case: the arena with 20 opponents crashing into each other,
// its draw calls, GL state changes and the main thread's CPU time per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/render/render_system.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "platform/time/thread_cpu_clock.h"
#include "session/derby_match.h"
#include "session/game_types.h"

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

// The arena at 1280x720 with a 20-opponent derby under way (the player's car on autopilot),
// after a few seconds so the cars have spread out, crashed and dented.
void BM_RenderDerbyFrame(benchmark::State& state) {
  EngineOptions o;
  o.contentDir = WF_CONTENT_DIR;
  o.fixedDelta = 0.02f;
  PlatformOptions p;
  p.window = true;
  p.hiddenWindow = true;
  p.vsync = false;
  p.width = 1280;
  p.height = 720;
  auto e = CreateEngine(o, p);
  RegisterGameTypes(e->Types());
  RenderSystem* rs = e->Get<RenderSystem>();
  if (!rs || !rs->HasWindow()) {
    state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen or run under xvfb-run)");
    return;
  }
  std::string err;
  if (!e->Assets().TryLoad("resources/Settings.json", err)) {
    state.SkipWithError("settings did not load");
    return;
  }
  DerbyOptions& derby = DerbyMatch::Options(*e);
  derby.opponents = 20;
  derby.autopilotPlayer = true;
  if (!e->Scenes().LoadSceneNow("arena")) {
    state.SkipWithError("arena did not load");
    return;
  }
  for (int i = 0; i < 150; ++i) e->RunFrame(0.02f);
  double frameCpu = 0, renderCpu = 0;
  double draws = 0, shadowDraws = 0, changes = 0, programs = 0, textures = 0, arrays = 0, triangles = 0;
  double instanced = 0, culled = 0, uploads = 0, shadowTriangles = 0;
  for (auto _ : state) {
    const double c0 = ThreadCpuSeconds();
    e->RunFrame(0.02f);
    frameCpu += ThreadCpuSeconds() - c0;
    const RenderStats& s = rs->Stats();
    renderCpu += s.cpuMs;
    draws += s.drawCalls;
    shadowDraws += s.shadowDrawCalls;
    changes += s.StateChanges();
    programs += s.programBinds;
    textures += s.textureBinds;
    arrays += s.vertexArrayBinds;
    triangles += s.triangles;
    instanced += s.instances;
    culled += s.detailCulled;
    uploads += s.meshUploads;
    shadowTriangles += s.shadowTriangles;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["draw_calls"] = draws / n;
  state.counters["shadow_draws"] = shadowDraws / n;
  state.counters["all_draws"] = (draws + shadowDraws) / n;
  state.counters["state_changes"] = changes / n;
  state.counters["program_binds"] = programs / n;
  state.counters["texture_binds"] = textures / n;
  state.counters["vao_binds"] = arrays / n;
  state.counters["triangles"] = triangles / n;
  state.counters["shadow_triangles"] = shadowTriangles / n;
  state.counters["instanced_copies"] = instanced / n;
  state.counters["detail_culled"] = culled / n;
  state.counters["mesh_uploads"] = uploads / n;
  state.counters["render_cpu_ms"] = renderCpu / n;
  state.counters["frame_cpu_ms"] = frameCpu * 1000.0 / n;
}
BENCHMARK(BM_RenderDerbyFrame)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace wf
