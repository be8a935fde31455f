// The test level as the many-car benchmarks drive it: a deterministic engine with the game's
// types, the level loaded and its game controller told not to set up a player.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "session/game_controller.h"
#include "session/game_types.h"

namespace wf::bench {

/// The engine with the level loaded, or null (the benchmark skipped with an error) when it
/// did not load; `scene` receives the level's scene when given. `seed` seeds the engine's
/// random numbers (the random drivers' choices).
inline std::unique_ptr<Engine> TestLevelEngine(benchmark::State& state, float fixedDelta,
                                               Scene** scene = nullptr,
                                               uint64_t seed = EngineOptions{}.seed) {
  EngineOptions options;
  options.contentDir = WF_CONTENT_DIR;
  options.fixedDelta = fixedDelta;
  options.seed = seed;
  auto engine = CreateEngine(options);
  RegisterGameTypes(engine->Types());
  Scene* level = engine->Scenes().LoadSceneFile("scenes/test_track.json");
  if (!level) {
    state.SkipWithError("test level did not load");
    return nullptr;
  }
  if (GameController* gc = GameController::Instance()) gc->isGame = false;
  if (scene) *scene = level;
  return engine;
}

}  // namespace wf::bench
