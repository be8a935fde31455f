// Frame cost of vehicle sound and effects with 30 sedans driven at random on the test level's
// skid pad, all in view of the camera (so impacts, bursts and surface particles are live):
//   - the game's components: every car's CarSFX and CarVFX frame update;
//   - the audio mix of one 20 ms frame with every car's engine, tyre and scrape voices;
//   - the particle systems and trails those components feed, advanced by one frame.
// Each iteration first runs one whole game frame untimed, so the state is a live one.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/vehicle_sfx.h"
#include "effects/vehicle_vfx.h"
#include "platform/audio/audio_system.h"
#include "platform/math/quat.h"
#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/setup/platform.h"
#include "session/game_controller.h"
#include "session/game_types.h"
#include "test_level_engine.h"
#include "vehicle/moto_random.h"

namespace {

constexpr int kCars = 30;
constexpr float kDt = 0.02f;

struct FxScene {
  std::unique_ptr<wf::Engine> engine;
  std::vector<wf::CarSFX*> sfx;
  std::vector<wf::CarVFX*> vfx;

  bool Build(benchmark::State& state) {
    wf::Scene* scene = nullptr;
    engine = wf::bench::TestLevelEngine(state, kDt, &scene);
    if (!engine) return false;
    // The level's camera high above the skid pad, looking down on every car.
    for (wf::Object* root : scene->Roots())
      if (root->Name() == "Main Camera")
        root->transform().SetPositionAndRotation({95, 120, 30}, wf::Quat::Euler(80, 0, 0));
    auto sedan = engine->Assets().Load<wf::Template>("templates/vehicles/sedan.json");
    for (int i = 0; i < kCars; ++i) {
      const wf::Vec3 at{60.0f + 12.0f * static_cast<float>(i % 6), 0.1f,
                        10.0f + 12.0f * static_cast<float>(i / 6)};
      wf::Object* car = wf::Instantiate(*sedan, at, wf::Quat::Euler(0, 37.0f * static_cast<float>(i), 0));
      car->AddComponent<wf::MotoRandom>();
      sfx.push_back(car->GetComponentInChildren<wf::CarSFX>());
      vfx.push_back(car->GetComponentInChildren<wf::CarVFX>());
      if (!sfx.back() || !vfx.back()) {
        state.SkipWithError("sedan without its sound or effects");
        return false;
      }
    }
    engine->RunFor(3.0f, kDt);  // under way, sliding about
    return true;
  }
};

void BM_FxComponents(benchmark::State& state) {
  FxScene s;
  if (!s.Build(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    s.engine->RunFrame(kDt);
    state.ResumeTiming();
    for (int i = 0; i < kCars; ++i) {
      s.sfx[i]->Update();
      s.vfx[i]->Update();
    }
  }
  // Seconds of CPU per car and frame (printed with an SI prefix, e.g. 2.8u).
  state.counters["per_car"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCars,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FxComponents)->Unit(benchmark::kMicrosecond);

void BM_FxAudioMix(benchmark::State& state) {
  FxScene s;
  if (!s.Build(state)) return;
  wf::AudioSystem* audio = s.engine->Get<wf::AudioSystem>();
  if (!audio) {
    state.SkipWithError("no audio system");
    return;
  }
  const int frames = static_cast<int>(audio->Core().SampleRate() * kDt);
  std::vector<float> buffer(static_cast<size_t>(frames) * 2);
  int sounding = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.engine->RunFrame(kDt);
    sounding = audio->Core().SoundingInstances();
    state.ResumeTiming();
    audio->Core().Render(buffer.data(), frames);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["voices"] = sounding;
}
BENCHMARK(BM_FxAudioMix)->Unit(benchmark::kMicrosecond);

void BM_FxParticlesAndTrails(benchmark::State& state) {
  FxScene s;
  if (!s.Build(state)) return;
  int particles = 0, trails = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.engine->RunFrame(kDt);
    const auto systems = wf::FindObjectsOfType<wf::ParticleSystem>();
    const auto ribbons = wf::FindObjectsOfType<wf::TrailRenderer>();
    particles = 0;
    for (wf::ParticleSystem* p : systems) particles += p->ParticleCount();
    trails = static_cast<int>(ribbons.size());
    state.ResumeTiming();
    for (wf::ParticleSystem* p : systems) p->Simulate(kDt);
    for (wf::TrailRenderer* t : ribbons) t->Advance();
  }
  state.counters["particles"] = particles;
  state.counters["trails"] = trails;
}
BENCHMARK(BM_FxParticlesAndTrails)->Unit(benchmark::kMicrosecond);

}  // namespace
