// What the world recorder costs in the many-car scene of BM_TestTrackRandomCarsSeeds (sedans
// driven at random on the skid pad, four seeds of the drivers, 30 simulated seconds each, so
// the 20 s window fills and then turns over):
//   recorder_share_of_step   the recorder's own CPU time over the whole frame's, in the same
//                            run (the figure held under 0.05)
//   with_over_without        a frame's cost with the recorder over one without it, the runs
//                            interleaved seed by seed (noisier: which crashes happen moves each
//                            run's cost by several per cent)
//   recorded_MB              what the full 20 s window holds at the end (target: < 64 for 30 cars)
//   recorded_s               seconds of game time the window covers
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "random_cars.h"
#include "replay/world_recorder.h"
#include "test_level_engine.h"

namespace {

/// The recorder with its own step timed.
class TimedRecorder : public wf::WorldRecorder {
 public:
  using WorldRecorder::WorldRecorder;
  void AfterFixedStep() override {
    const auto t0 = std::chrono::steady_clock::now();
    WorldRecorder::AfterFixedStep();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double seconds = 0;
};

struct RecordedRun {
  double cpu = 0, recorder = 0, bytes = 0, recorded = 0;
};

RecordedRun DriveRecorded(benchmark::State& state, int cars, int seconds, uint64_t seed) {
  RecordedRun r;
  auto engine = wf::bench::TestLevelEngine(state, 0.02f, nullptr, seed);
  if (!engine) return {-1};
  auto& recorder = engine->AddSubsystem<TimedRecorder>(*engine, 20.0f);
  wf::bench::PlaceRandomCars(*engine, cars);
  recorder.seconds = 0;
  const std::clock_t c0 = std::clock();
  for (int i = 0; i < seconds * 50; ++i) engine->RunFrame(0.02f);
  r.cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  r.recorder = recorder.seconds;
  r.bytes = static_cast<double>(recorder.BytesUsed());
  r.recorded = recorder.RecordedSeconds();
  state.counters["scans"] = static_cast<double>(recorder.Scans());
  state.counters["bodies"] = static_cast<double>(recorder.TrackedBodies());
  state.counters["views"] = static_cast<double>(recorder.TrackedViews());
  return r;
}

void BM_RandomCarsRecording(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  constexpr int kSeconds = 30;
  double plain = 0, with = 0, recorder = 0, bytes = 0, recorded = 0;
  for (auto _ : state) {
    for (uint64_t seed : {11u, 22u, 33u, 44u}) {
      const double c = wf::bench::DriveRandomCars(state, cars, kSeconds, seed);
      const RecordedRun r = DriveRecorded(state, cars, kSeconds, seed);
      if (c < 0 || r.cpu < 0) return;
      plain += c;
      with += r.cpu;
      recorder += r.recorder;
      bytes = std::max(bytes, r.bytes);
      recorded = r.recorded;
    }
  }
  state.counters["recorder_share_of_step"] = recorder / with;
  state.counters["with_over_without"] = with / plain;
  state.counters["recorded_MB"] = bytes / (1024.0 * 1024.0);
  state.counters["recorded_s"] = recorded;
  state.counters["us_per_car_step"] = with / (4.0 * kSeconds * 50) / cars * 1e6;
}
BENCHMARK(BM_RandomCarsRecording)->Arg(20)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
