// wreckfield: builds the engine, registers the game and runs the frame loop.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/game_types.h"
#include "core/settings.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"

int main(int argc, char** argv) {
  using namespace wf;
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, cl, error)) {
    std::fprintf(stderr, "wreckfield: %s (try --help)\n", error.c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (!cl.logLevel.empty()) {
    LogLevel level;
    if (!log::ParseLevel(cl.logLevel, level)) {
      std::fprintf(stderr, "wreckfield: --log-level expects debug, info, warning, error or off\n");
      return 2;
    }
    log::SetMinLevel(level);
  }

  EngineOptions options;
  options.headless = cl.headless;
  options.contentDir = cl.contentDir.empty() ? std::string(WF_DEFAULT_CONTENT_DIR) : cl.contentDir;
  options.fixedDelta = cl.fixedDelta;
  if (cl.seedSet) options.seed = cl.seed;
  options.prefsDir = cl.prefsDir;
  auto engine = CreateEngine(options);
  RegisterGameTypes(engine->Types());

  // Every part of the game reads the root settings asset; without it nothing can start.
  std::string settingsError;
  if (!engine->Assets().TryLoad("resources/Settings.json", settingsError) || !B::Settings()) {
    log::Error("The settings asset \"Settings\" cannot be loaded ({0}): the game cannot start", settingsError);
    return 1;
  }

  Scene* scene = nullptr;
  if (!cl.scene.empty()) {
    scene = engine->Scenes().LoadSceneFile(cl.scene);
  } else if (!cl.level.empty()) {
    scene = engine->Scenes().LoadSceneNow(cl.level);
  } else {
    scene = engine->Scenes().LoadSceneNow(0);
  }
  if (!scene) return 1;

  if (!cl.inputScript.empty()) {
    InputSystem* input = engine->Get<InputSystem>();
    const std::string err = input ? input->LoadScript(cl.inputScript) : "no input system";
    if (!err.empty()) {
      std::fprintf(stderr, "wreckfield: --input-script: %s\n", err.c_str());
      return 2;
    }
  }

  if (cl.headless && cl.frames < 0 && cl.seconds < 0.0f) cl.frames = 1;
  if (cl.frames >= 0) {
    for (int i = 0; i < cl.frames && !engine->QuitRequested(); ++i) engine->RunFrame();
  } else if (cl.seconds >= 0.0f) {
    const double end = cl.seconds;
    while (engine->GetTime().TimeD() < end - 1e-6 && !engine->QuitRequested()) engine->RunFrame();
  } else {
    while (!engine->QuitRequested()) engine->RunFrame();
  }
  return 0;
}
