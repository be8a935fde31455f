// wreckfield: builds the engine, registers the game and runs the frame loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/content_location.h"
#include "app/crash_scenario.h"
#include "app/derby_run.h"
#include "app/version.h"
#include "core/mobile_platform.h"
#include "core/settings.h"
#include "frontend/player_settings.h"
#include "frontend/viewer.h"
#include "platform/audio/audition.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/log/log_file.h"
#include "platform/os/crash_report.h"
#include "platform/os/user_dirs.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "platform/store/prefs_store.h"
#include "replay/replay_director.h"
#include "replay/session_file.h"
#include "replay/session_player.h"
#include "replay/session_recorder.h"
#include "replay/world_recorder.h"
#include "session/dashboard_feed.h"
#include "session/derby_match.h"
#include "session/game_controller.h"
#include "session/game_types.h"
#include "session/telemetry.h"
#include "session/user_cars.h"
#include "ui/quality_preference.h"
#include "vehicle/car_controller.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "core/constants.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "platform/setup/web_page_state.h"
#include "vehicle/car_controller.h"
#endif

namespace wf {
namespace {

// Serves --audition without building an engine; the result of RunAudition becomes the exit code. A
// negative length counts as not given and is refused, while 0 passes the check.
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
  if (next > now)
    std::this_thread::sleep_until(next);
  else
    next = now;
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

/// A run asked to write telemetry fails when not all of it reached the file (a full disk).
bool FinishTelemetry(Engine& engine) {
  TelemetryWriter* writer = engine.Get<TelemetryWriter>();
  if (!writer || writer->Close()) return true;
  std::fprintf(stderr, "wreckfield: --telemetry: could not write %s\n", writer->Path().c_str());
  return false;
}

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

  // A recorded session brings its own level, car, seed and step; it is read before anything
  // starts so that a foreign or damaged file costs nothing but its one line.
  SessionFile session;
  if (!cl.replay.empty()) {
    std::string err;
    if (!LoadSession(cl.replay, session, &err)) {
      std::fprintf(stderr, "wreckfield: --replay: %s\n", err.c_str());
      return 2;
    }
  }
  const bool replaying = !cl.replay.empty();

  EngineOptions options;
  options.headless = cl.headless;
  options.contentDir = contentDir;
  options.fixedDelta = cl.fixedDelta;
  if (cl.seedSet) options.seed = cl.seed;
  if (replaying) options.seed = session.header.seed;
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
    log::Error("The settings asset \"Settings\" cannot be loaded ({0}): the game cannot start",
               settingsError);
    return 1;
  }

  // The player's own cars join the vehicle list after the built-in ones; a bad one is
  // reported and left out.
  LoadUserCars(*engine, UserCarsFolder());
  int car = cl.car;
  if (!cl.carName.empty()) {
    car = UserCarIndex(*engine, cl.carName);
    if (car < 0) {
      std::fprintf(stderr, "wreckfield: --car: no car named '%s' in %s\n", cl.carName.c_str(),
                   UserCarsFolder().c_str());
      return 2;
    }
  }

  // Run-only choices the game controller reads when the level starts.
  GameControllerOptions& game = GameController::Options(*engine);
  MobileOptions(*engine).forceMobile = cl.mobile;
  game.carOverride = car;
  if (replaying) {
    MobileOptions(*engine).forceMobile = session.header.mobile;
    // The player's own car by its folder name: its place in the list depends on the folder.
    const SessionHeader& h = session.header;
    game.carOverride = h.carName.empty() ? h.car : UserCarIndex(*engine, h.carName);
    if (!h.carName.empty() && game.carOverride < 0) {
      std::fprintf(stderr, "wreckfield: --replay: the session's car '%s' is not in %s\n", h.carName.c_str(),
                   UserCarsFolder().empty() ? "the cars folder" : UserCarsFolder().c_str());
      return 2;
    }
    if (h.carName.empty() && h.car >= BuiltInCarCount(*engine)) {
      std::fprintf(stderr, "wreckfield: --replay: the session's car %d is not in this game's line-up\n",
                   h.car);
      return 2;
    }
    engine->GetTime().SetFixedDeltaTime(session.header.fixedStep);
  }

  // The player's own controller mappings, before the first update opens any controller.
  if (InputSystem* input = engine->Get<InputSystem>())
    input->LoadControllerMappings(
        (std::filesystem::path(engine->Prefs().Folder()) / "gamecontrollerdb.txt").string());
  // The window, sound and quality as the player left them.
  PlayerSettings::Load(*engine).Apply(*engine);
#ifdef __EMSCRIPTEN__
  if (wf_browser_has_touch_screen() && !replaying) MobileOptions(*engine).forceMobile = true;
  // The page watches the game through window.gameState; the player's car adds its speed.
  engine->AddSubsystem<WebPageState>(*engine).AddProvider([e = engine.get()](PageStateWriter& w) {
    GameController* gc = GameController::Instance();
    CarController* car = gc && gc->PlayerCar ? gc->PlayerCar.Get() : nullptr;
    w.Flag("mobileRig", IsMobilePlatform());
    w.Flag("car", car != nullptr);
    if (car) {
      w.Number("speed", car->CurrentSpeed());
      // Where the car is on the screen (pixels, origin bottom left): the interface must not
      // cover it.
      if (const Camera* cam = Camera::Main()) {
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const Renderer* r : car->object().GetComponentsInChildren<Renderer>()) {
          const Bounds b = r->WorldBounds();
          for (int i = 0; i < 8; ++i) {
            const Vec3 corner = b.center + Vec3::Scale(b.extents, {i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f,
                                                                   i & 4 ? 1.f : -1.f});
            const Vec3 p = cam->WorldToScreenPoint(corner);
            if (p.z <= 0) continue;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
          }
        }
        if (hi.x > lo.x) w.Numbers("carScreen", {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
      }
    }
    w.Number("cameraIndex", e->Prefs().GetInt(C::CameraIndex, 0));
  });
#endif
  // The player's quality level, or the platform's default (phones start lower).
  ApplyQualityPreference(*engine);
  if (!cl.telemetry.empty()) {
    std::string err;
    if (!StartTelemetry(*engine, cl.telemetry, &err)) {
      std::fprintf(stderr, "wreckfield: --telemetry: %s\n", err.c_str());
      return 2;
    }
  }

  // The live dashboard feed: the command line's port, else the player's setting (0 = off).
  const int udpPort =
      cl.telemetryUdpPort > 0 ? cl.telemetryUdpPort : engine->Prefs().GetInt("TelemetryUdpPort", 0);
  if (!StartDashboardFeed(*engine, udpPort) && cl.telemetryUdpPort > 0) return 2;

  if (!cl.crashTest.empty()) {
    CrashTestOptions crash;
    if (!ParseCrashTarget(cl.crashTest, crash.target)) {
      std::fprintf(stderr, "wreckfield: --crash-test expects wall, pole or car, got '%s'\n",
                   cl.crashTest.c_str());
      return 2;
    }
    if (cl.speedKmh > 0.0f) crash.speedKmh = cl.speedKmh;
    if (car >= 0) crash.car = car;
    crash.headless = cl.headless;
    crash.reportPath = cl.report;
    if (wantsShot) {
      crash.screenshotPath = cl.screenshot;
      crash.screenshotAfter = cl.screenshotAt;
    }
    const int code = RunCrashTest(*engine, crash);
    return FinishTelemetry(*engine) || code != 0 ? code : 1;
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

  // The last seconds of play, for instant replays, rewinding and photos of the player's car.
  WorldRecorder& worldRecorder = engine->AddSubsystem<WorldRecorder>(*engine, 20.0f);
  ReplayDirector& director = engine->AddSubsystem<ReplayDirector>(*engine, worldRecorder);
  director.SetPlayerVehicle([]() -> VehicleController* {
    GameController* gc = GameController::Instance();
    return gc && gc->PlayerCar ? gc->PlayerCar.Get() : nullptr;
  });

  // The player's input gives way to the recording before the level sees any device.
  std::unique_ptr<SessionPlayer> player;
  if (replaying) player = std::make_unique<SessionPlayer>(*engine, std::move(session));

  Scene* scene = nullptr;
  if (replaying) {
    const std::string& level = player->Session().header.level;
    if (engine->Scenes().BuildIndexOf(level) < 0) {
      std::fprintf(stderr,
                   "wreckfield: --replay: the session's level '%s' is not in this game's build list\n",
                   level.c_str());
      return 2;
    }
    scene = engine->Scenes().LoadSceneNow(level);
  } else if (!cl.scene.empty()) {
    // A path that exists from here is taken as it is; otherwise it is under the content folder.
    std::error_code ec;
    const bool exists = std::filesystem::exists(cl.scene, ec);
    if (std::string why; exists && !CheckInputFile(cl.scene, why)) {
      std::fprintf(stderr, "wreckfield: --scene %s: %s\n", cl.scene.c_str(), why.c_str());
      return 2;
    }
    scene =
        engine->Scenes().LoadSceneFile(exists ? std::filesystem::absolute(cl.scene, ec).string() : cl.scene);
  } else if (!cl.level.empty()) {
    scene = cl.levelIndex >= 0 ? engine->Scenes().LoadSceneNow(cl.levelIndex)
                               : engine->Scenes().LoadSceneNow(cl.level);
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

  SessionRecorder* recorder = nullptr;
  if (!cl.record.empty()) {
    SessionHeader header;
    header.level = scene->Name();
    header.seed = options.seed;
    header.fixedStep = engine->GetTime().FixedDeltaTime();
    header.mobile = IsMobilePlatform();
    // The car is pinned to the one this run drives, whatever the stored choice is later.
    header.car = car >= 0 ? car : 0;
    if (GameController* gc = GameController::Instance()) header.car = gc->SelectedCarIndex();
    game.carOverride = header.car;
    // A user car is named, so the recording plays wherever that car is in the folder.
    header.carName = UserCarNameAt(*engine, header.car);
    if (!header.carName.empty()) header.car = 0;
    if (!header.carName.empty() && !IsSessionCarName(header.carName)) {
      std::fprintf(stderr, "wreckfield: --record: the car's folder name cannot be stored in a session\n");
      return 2;
    }
    if (!IsSessionLevelName(header.level) || engine->Scenes().BuildIndexOf(header.level) < 0) {
      std::fprintf(stderr, "wreckfield: --record: '%s' is not a level of the build list\n",
                   header.level.c_str());
      return 2;
    }
    recorder = &engine->AddSubsystem<SessionRecorder>(*engine, header);
  }
  // Written however the loop ends (window closed, frames or seconds run out, screenshot).
  struct SaveOnExit {
    SessionRecorder* recorder;
    const std::string& path;
    ~SaveOnExit() {
      std::string err;
      if (recorder && !recorder->Save(path, &err)) log::Error("--record: {0}", err);
    }
  } saveOnExit{recorder, cl.record};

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
  if (cl.headless && !player && frames < 0 && seconds < 0.0f && !wantsShot) frames = 1;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; !engine->QuitRequested(); ++i) {
    if (frames >= 0 && i >= frames) break;
    if (player && player->Finished()) break;
    if (seconds >= 0.0f && engine->GetTime().TimelineD() >= seconds - 1e-6) break;
    if (wantsShot && engine->GetTime().TimelineD() >= cl.screenshotAt - 1e-6) {
      // The next rendered frame is the one at the asked time.
      render->RequestScreenshot(cl.screenshot);
      if (player)
        engine->RunFrame(player->NextFrameLength());
      else
        engine->RunFrame();
      if (!render->LastScreenshotOk()) {
        log::Error("Could not write the screenshot {0}", cl.screenshot);
        return 1;
      }
      return 0;
    }
    if (player) {
      // The recorded frame lengths, shown at the pace they were played at.
      const float dt = player->NextFrameLength();
      engine->RunFrame(dt);
      if (!cl.headless) {
        next += std::chrono::microseconds(static_cast<long long>(dt * 1e6f));
        const auto now = std::chrono::steady_clock::now();
        if (next > now)
          std::this_thread::sleep_until(next);
        else
          next = now;
      }
      continue;
    }
    engine->RunFrame();
    if (!cl.headless && cl.fixedDelta <= 0.0f) PaceFrame(next);
  }
  if (wantsShot) {
    log::Error("The run ended before {0} s: no screenshot", cl.screenshotAt);
    return 1;
  }
  return FinishTelemetry(*engine) ? 0 : 1;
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
