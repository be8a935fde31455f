// Cost of the mixer: one iteration renders one second of stereo audio at 48 kHz.
// "audio_s_per_s" is how many seconds of audio one core renders per second of CPU (the
// real-time factor); time per iteration is the cost of one second of audio.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/audio/audio_core.h"

namespace wf {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<AudioCore> LoadedCore() {
  auto core = AudioCore::Create(kRate);
  core->LoadBanksFrom(std::string(WF_CONTENT_DIR) + "/audio");
  return core;
}

EventInstance Start(AudioCore& core, const char* path, Vec3 at,
                    std::initializer_list<std::pair<const char*, float>> params) {
  EventDescription d;
  core.GetEvent(path, d);
  EventInstance i;
  d.CreateInstance(i);
  for (const auto& [name, value] : params) i.SetParameterByName(name, value);
  i.Set3DAttributes(at);
  i.Start();
  return i;
}

void RenderSecond(benchmark::State& state, AudioCore& core) {
  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += 1024) {
      core.Render(out.data(), 1024 < kRate - done ? 1024 : kRate - done);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

/// 32 looping voices as a crowded crash scene has them: 8 engines, 16 tyre loops on four
/// surfaces, 8 scrapes, all moving parameters and spread around the listener.
void BM_Mixer32Voices(benchmark::State& state) {
  auto core = LoadedCore();
  std::vector<EventInstance> voices;
  const char* tyres[] = {"event:/Tyres/Asphalt", "event:/Tyres/Grass", "event:/Tyres/Dirt",
                         "event:/Tyres/Gravel"};
  for (int i = 0; i < 8; ++i)
    voices.push_back(Start(*core, "event:/Vehicle/Engine", Vec3{float(i * 3 - 12), 0, 8},
                           {{"RPM", 1000.0f + 800 * i}, {"Load", 0.5f}}));
  for (int i = 0; i < 16; ++i)
    voices.push_back(Start(*core, tyres[i % 4], Vec3{float(i - 8), 0, 6},
                           {{"Speed", 5.0f + i}, {"Slip", 0.1f * (i % 8)}}));
  for (int i = 0; i < 8; ++i)
    voices.push_back(Start(*core, "event:/Collisions/Scrape", Vec3{float(i), 0, -4},
                           {{"Speed", 4.0f + i}, {"Time", 0.0f}}));
  state.counters["voices"] = static_cast<double>(core->SoundingInstances());
  RenderSecond(state, *core);
}
BENCHMARK(BM_Mixer32Voices)->Unit(benchmark::kMillisecond);

/// One voice of each kind, to see where the mixer's time goes.
void BM_OneVoice(benchmark::State& state, const char* path) {
  auto core = LoadedCore();
  EventInstance i =
      Start(*core, path, Vec3{1, 0, 3}, {{"RPM", 4000.0f}, {"Load", 1.0f}, {"Speed", 15.0f}, {"Slip", 1.0f}});
  RenderSecond(state, *core);
}
BENCHMARK_CAPTURE(BM_OneVoice, engine, "event:/Vehicle/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneVoice, tyres_asphalt, "event:/Tyres/Asphalt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneVoice, tyres_gravel, "event:/Tyres/Gravel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneVoice, scrape, "event:/Collisions/Scrape")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wf
