#include "frontend/load_level.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"

namespace wf {

namespace {
struct LoadLevelStatics {
  int levelIndex = 0;
};
}  // namespace

int& LoadLevel::levelIndex(Engine& engine) { return engine.Statics<LoadLevelStatics>().levelIndex; }

void LoadLevel::Awake() {
  SceneManager& scenes = engine().Scenes();
  int index = levelIndex(engine());
  // A level that is not in the build list would leave the player on the loading screen for
  // good: they are sent back to the showroom instead.
  if (index < 0 || index >= scenes.SceneCountInBuildSettings()) {
    log::Error("[{0}] Level {1} is not in the build list; returning to the showroom", object().Name(), index);
    index = 0;
  }
  scenes.LoadSceneAsync(index, LoadSceneMode::Single);
}

}  // namespace wf
