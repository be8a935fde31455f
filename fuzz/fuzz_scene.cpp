// Scenes, templates and asset files as a modder writes them. Each input is tried three ways
// against a copy of the shipped content: as a scene file, as a template instanced by a scene,
// and as an asset file of any type (meshes, materials, settings, ...). Loading must end in a
// scene or in a refusal, never in a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "session/game_types.h"

namespace {

struct Harness {
  std::string content;
  std::unique_ptr<wf::Engine> engine;

  Harness() {
    wf::fuzz::QuietLogs();
    content = wf::fuzz::ScratchDir() + "/content";
    wf::fuzz::CopyTree(WF_CONTENT_DIR, content);
    wf::fuzz::WriteFile(content + "/scenes/fuzz_instance.json",
                        reinterpret_cast<const unsigned char*>(kInstance), sizeof(kInstance) - 1);
    wf::EngineOptions options;
    options.headless = true;
    options.contentDir = content;
    options.prefsDir = wf::fuzz::ScratchDir() + "/prefs";
    engine = wf::CreateEngine(options);
    wf::RegisterGameTypes(engine->Types());
  }
  static constexpr char kInstance[] = R"({"objects": [{"template": "templates/fuzz.json", "name": "Fuzz"}]})";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  wf::Engine& e = *h.engine;
  wf::fuzz::WriteFile(h.content + "/scenes/fuzz.json", data, size);
  e.Scenes().LoadSceneFile("scenes/fuzz.json");

  wf::fuzz::WriteFile(h.content + "/templates/fuzz.json", data, size);
  e.Assets().Drop("templates/fuzz.json");
  e.Scenes().LoadSceneFile("scenes/fuzz_instance.json");

  wf::fuzz::WriteFile(h.content + "/fuzz_asset.json", data, size);
  e.Assets().Drop("fuzz_asset.json");
  std::string error;
  e.Assets().TryLoad("fuzz_asset.json", error);
  e.Assets().Drop("fuzz_asset.json");
  // Whatever loaded goes at the end of the frame, as in the game.
  e.RunFrame(0.02f);
  return 0;
}
