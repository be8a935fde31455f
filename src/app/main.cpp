// wreckfield: builds the engine, registers the game and runs the frame loop.
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/content_location.h"
#include "app/version.h"
#include "app/crash_scenario.h"
#include "app/derby_run.h"
#include "frontend/viewer.h"
#include "session/dashboard_feed.h"
#include "session/derby_match.h"
#include "session/game_controller.h"
#include "session/game_types.h"
#include "core/mobile_platform.h"
#include "core/settings.h"
#include "frontend/player_settings.h"
#include "session/telemetry.h"
#include "platform/audio/audition.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/log/log_file.h"
#include "platform/store/prefs_store.h"
#include "platform/os/crash_report.h"
#include "platform/os/user_dirs.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "platform/store/prefs_store.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "core/constants.h"
#include "platform/setup/web_page_state.h"
#include "vehicle/car_controller.h"
#endif

namespace wf {
namespace {

int Audition(const CommandLine& cl, const std::string& contentDir) {
  if (cl.audioOut.empty() || cl.seconds < 0.0f) {
    std::fprintf(stderr, "wreckfield: --audition needs --seconds S and --audio-out FILE.wav\n");
    return 2;
  }
  AuditionRequest req;
  req.contentDir = contentDir;
  req.eventPath = cl.audition;
  req.outPath = cl.audioOut;
  req.seconds = cl.seconds;
  for (const AuditionParamArg& p : cl.params) req.params.push_back({p.name, p.from, p.to});
  return RunAudition(req);
}

/// Sleeps out the rest of the frame when a frame-rate cap is set (never in fixed-delta runs,
/// which go as fast as they can).
void PaceFrame(std::chrono::steady_clock::time_point& next) {
  const int fps = Application::TargetFrameRate();
  if (fps <= 0) return;
  next += std::chrono::microseconds(1000000 / fps);
  const auto now = std::chrono::steady_clock::now();
  if (next > now) std::this_thread::sleep_until(next);
  else next = now;
}

#ifdef __EMSCRIPTEN__
/// The browser calls one engine frame per animation frame; main() returns and the page keeps
/// the program alive, so the engine lives here.
std::unique_ptr<Engine> g_browserEngine;

void BrowserFrame() {
  if (!g_browserEngine || g_browserEngine->QuitRequested()) {
    emscripten_cancel_main_loop();
    return;
  }
  g_browserEngine->RunFrame();
}

/// Phones and tablets: the browser reports a touch screen.
// The JavaScript inside EM_JS is not C++: the formatter would break its operators.
// clang-format off
EM_JS(int, wf_browser_has_touch_screen, (), {
  return ((typeof navigator !== 'undefined' && navigator.maxTouchPoints > 0) || ('ontouchstart' in window)) ? 1 : 0;
});
// clang-format on
#endif

/// The levels' pictures: beside an installed content folder, else where the build drew them.
std::string LevelPictureFolder(const std::string& contentDir) {
  std::error_code ec;
  const std::filesystem::path installed = std::filesystem::path(contentDir).parent_path() / "level_pictures";
  if (std::filesystem::is_directory(installed, ec)) return installed.string();
#ifdef WF_LEVEL_PICTURES_DIR
  return WF_LEVEL_PICTURES_DIR;
#else
  return {};
#endif
}

int Run(const CommandLine& cl, LogFile& logFile) {
  const std::string contentDir = ChooseContentFolder(cl.contentDir);
  if (!cl.audition.empty()) return Audition(cl, contentDir);

  EngineOptions options;
  options.headless = cl.headless;
  options.contentDir = contentDir;
  options.fixedDelta = cl.fixedDelta;
  if (cl.seedSet) options.seed = cl.seed;
  options.prefsDir = cl.prefsDir;
  PlatformOptions platform;
  const bool wantsShot = !cl.screenshot.empty();
  platform.window = !cl.headless || wantsShot;
  platform.hiddenWindow = cl.headless && wantsShot;
  platform.audioOut = cl.audioOut;
#ifdef __EMSCRIPTEN__
  platform.gles = true;  // WebGL2
#endif
  auto engine = CreateEngine(options, platform);
  RegisterGameTypes(engine->Types());
  Viewer::SetLevelPictureFolder(*engine, LevelPictureFolder(contentDir));
  if (const RenderSystem* r = engine->Get<RenderSystem>()) logFile.Note("Renderer: " + r->RendererName());
  logFile.Note("Content: " + contentDir);

  // Every part of the game reads the root settings asset; without it nothing can start.
  std::string settingsError;
  if (!engine->Assets().TryLoad("resources/Settings.json", settingsError) || !B::Settings()) {
    log::Error("The settings asset \"Settings\" cannot be loaded ({0}): the game cannot start", settingsError);
    return 1;
  }

  // Run-only choices the game controller reads when the level starts.
  GameControllerOptions& game = GameController::Options(*engine);
  MobileOptions(*engine).forceMobile = cl.mobile;
  game.carOverride = cl.car;

  // The player's own controller mappings, before the first update opens any controller.
  if (InputSystem* input = engine->Get<InputSystem>())
    input->LoadControllerMappings((std::filesystem::path(engine->Prefs().Folder()) / "gamecontrollerdb.txt").string());
  // The window, sound and quality as the player left them.
  PlayerSettings::Load(*engine).Apply(*engine);
#ifdef __EMSCRIPTEN__
  if (wf_browser_has_touch_screen()) MobileOptions(*engine).forceMobile = true;
  // The page watches the game through window.gameState; the player's car adds its speed.
  engine->AddSubsystem<WebPageState>(*engine).AddProvider([e = engine.get()](PageStateWriter& w) {
    GameController* gc = GameController::Instance();
    CarController* car = gc && gc->PlayerCar ? gc->PlayerCar.Get() : nullptr;
    w.Flag("mobileRig", IsMobilePlatform());
    w.Flag("car", car != nullptr);
    if (car) w.Number("speed", car->CurrentSpeed());
    w.Number("cameraIndex", e->Prefs().GetInt(C::CameraIndex, 0));
  });
#endif
  if (!cl.telemetry.empty()) {
    std::string err;
    if (!StartTelemetry(*engine, cl.telemetry, &err)) {
      std::fprintf(stderr, "wreckfield: --telemetry: %s\n", err.c_str());
      return 2;
    }
  }

  // The live dashboard feed: the command line's port, else the player's setting (0 = off).
  const int udpPort = cl.telemetryUdpPort > 0 ? cl.telemetryUdpPort : engine->Prefs().GetInt("TelemetryUdpPort", 0);
  if (!StartDashboardFeed(*engine, udpPort) && cl.telemetryUdpPort > 0) return 2;

  if (!cl.crashTest.empty()) {
    CrashTestOptions crash;
    if (!ParseCrashTarget(cl.crashTest, crash.target)) {
      std::fprintf(stderr, "wreckfield: --crash-test expects wall, pole or car, got '%s'\n", cl.crashTest.c_str());
      return 2;
    }
    if (cl.speedKmh > 0.0f) crash.speedKmh = cl.speedKmh;
    if (cl.car >= 0) crash.car = cl.car;
    crash.headless = cl.headless;
    crash.reportPath = cl.report;
    if (wantsShot) {
      crash.screenshotPath = cl.screenshot;
      crash.screenshotAfter = cl.screenshotAt;
    }
    return RunCrashTest(*engine, crash);
  }

  if (cl.derbyOpponents > 0 && cl.headless && !wantsShot) {
    DerbyRunOptions derby;
    derby.opponents = cl.derbyOpponents;
    derby.skill = cl.derbySkill;
    derby.scriptedPlayer = !cl.inputScript.empty();
    if (!cl.level.empty()) derby.level = cl.level;
    derby.reportPath = cl.report;
    if (derby.scriptedPlayer) {
      InputSystem* input = engine->Get<InputSystem>();
      const std::string err = input ? input->LoadScript(cl.inputScript) : "no input system";
      if (!err.empty()) {
        std::fprintf(stderr, "wreckfield: --input-script: %s\n", err.c_str());
        return 2;
      }
    }
    return RunHeadlessDerby(*engine, derby);
  }
  if (cl.derbyOpponents > 0) {
    // In a window the derby starts with the level and its results show on the screen.
    DerbyOptions& derby = DerbyMatch::Options(*engine);
    derby.opponents = cl.derbyOpponents;
    derby.skill = cl.derbySkill;
    derby.autopilotPlayer = wantsShot && cl.inputScript.empty() && cl.headless;
  }

  Scene* scene = nullptr;
  if (!cl.scene.empty()) {
    // A path that exists from here is taken as it is; otherwise it is under the content folder.
    std::error_code ec;
    const bool exists = std::filesystem::exists(cl.scene, ec);
    scene = engine->Scenes().LoadSceneFile(exists ? std::filesystem::absolute(cl.scene, ec).string() : cl.scene);
  } else if (!cl.level.empty()) {
    const bool numeric = cl.level.find_first_not_of("0123456789") == std::string::npos;
    scene = numeric ? engine->Scenes().LoadSceneNow(std::stoi(cl.level)) : engine->Scenes().LoadSceneNow(cl.level);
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

  RenderSystem* render = engine->Get<RenderSystem>();
  if (wantsShot && (!render || !render->HasWindow())) {
    log::Error("--screenshot needs a GL context, and none could be created");
    return 1;
  }

#ifdef __EMSCRIPTEN__
  if (render && render->HasWindow()) {
    g_browserEngine = std::move(engine);
    emscripten_set_main_loop(BrowserFrame, 0, 0);
    return 0;
  }
#endif

  int frames = cl.frames;
  float seconds = cl.seconds;
  if (cl.headless && frames < 0 && seconds < 0.0f && !wantsShot) frames = 1;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; !engine->QuitRequested(); ++i) {
    if (frames >= 0 && i >= frames) break;
    if (seconds >= 0.0f && engine->GetTime().TimelineD() >= seconds - 1e-6) break;
    if (wantsShot && engine->GetTime().TimelineD() >= cl.screenshotAt - 1e-6) {
      // The next rendered frame is the one at the asked time.
      render->RequestScreenshot(cl.screenshot);
      engine->RunFrame();
      if (!render->LastScreenshotOk()) {
        log::Error("Could not write the screenshot {0}", cl.screenshot);
        return 1;
      }
      return 0;
    }
    engine->RunFrame();
    if (!cl.headless && cl.fixedDelta <= 0.0f) PaceFrame(next);
  }
  if (wantsShot) {
    log::Error("The run ended before game time {0} s: no screenshot", cl.screenshotAt);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace wf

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
  if (cl.version) {
    std::printf("wreckfield %s\n", VersionString());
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
  // Every run keeps its log, and a crash says where it is; a folder that cannot be written
  // costs the log, not the game.
  LogFile logFile;
  std::string logError;
  if (!logFile.Open(UserStateFolder(), logError)) {
#ifndef __EMSCRIPTEN__
    std::fprintf(stderr, "wreckfield: no log file (%s)\n", logError.c_str());
#endif
  }
  InstallCrashReport(logFile.Descriptor(), logFile.Path());
  logFile.Note(std::string("Wreckfield ") + VersionString());
  return Run(cl, logFile);
}
