/*
 * Creates and fills a private temporary folder for each test, and builds a headless engine whose
 * preferences live inside it. The folder must outlive the engine that uses it, since its
 * destructor deletes everything below it.
 */
#include "support/test_engine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/scene/registry.h"
#include "platform/setup/platform.h"
#include "session/game_types.h"

namespace wf::test {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("wf-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    // True only when this call made the folder, so a name already taken leads to a new draw and
    // two tests cannot share one.
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& text) const {
  const std::filesystem::path full = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << text;
  return full.string();
}

std::unique_ptr<Engine> MakeTestEngine(const TempDir& prefs, const EngineSetup& setup) {
  EngineOptions options;
  options.headless = true;
  options.prefsDir = prefs.Path() + "/prefs";
  options.contentDir = setup.contentDir.empty() ? std::string(WF_CONTENT_DIR) : setup.contentDir;
  options.fixedDelta = setup.fixedDelta;
  // The game's types go in after the engine exists, on top of the platform's if those were asked
  // for.
  std::unique_ptr<Engine> engine = setup.platform ? CreateEngine(options) : std::make_unique<Engine>(options);
  if (setup.game) RegisterGameTypes(engine->Types());
  return engine;
}

}  // namespace wf::test
