// Build step: draws the picture of every level of the build list for the showroom's level
// list (from build index 2 on: 0 is the showroom, 1 the loader), from the level itself:
//
//   make_level_pictures OUT_FOLDER [--content DIR]
//
// writes OUT_FOLDER/<scene name>.png for each. Exit status 0 when every level was drawn.
#include <cstdio>
#include <filesystem>
#include <string>

#include "frontend/level_picture.h"
#include "platform/log/log.h"
#include "platform/render/texture_file.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "session/game_types.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_level_pictures OUT_FOLDER [--content DIR]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::string content = WF_DEFAULT_CONTENT_DIR;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--content") content = argv[++i];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  wf::log::SetMinLevel(wf::LogLevel::Error);
  constexpr int kFirstLevel = 2;
  constexpr int kWidth = 320, kHeight = 180;
  int failed = 0;
  for (int index = kFirstLevel;; ++index) {
    const std::filesystem::path prefs = std::filesystem::temp_directory_path() / "wf-level-pictures";
    wf::EngineOptions o;
    o.headless = true;
    o.contentDir = content;
    o.prefsDir = prefs.string();
    o.fixedDelta = 0.02f;
    auto engine = wf::CreateEngine(o);
    wf::RegisterGameTypes(engine->Types());
    std::string error;
    engine->Assets().TryLoad("resources/Settings.json", error);
    const std::string name = engine->Scenes().SceneNameAt(index);
    if (name.empty()) break;
    if (!engine->Scenes().LoadSceneNow(index)) {
      std::fprintf(stderr, "%s: does not load\n", name.c_str());
      ++failed;
      continue;
    }
    engine->RunFrame(0.02f);
    const std::string file = wf::LevelPictureFile(out, name);
    if (!wf::SavePng(file, kWidth, kHeight, wf::RenderLevelPicture(*engine, kWidth, kHeight))) {
      std::fprintf(stderr, "%s: cannot be written\n", file.c_str());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
