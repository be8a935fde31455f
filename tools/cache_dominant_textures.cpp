// Authoring tool: reduces the texture weights of every terrain that declares its surfaces
// (TerrainGroundEntity) to one dominant layer per alpha-map cell and writes the result
// (DominateTextures, StepX, StepZ) back into the scene file, leaving the rest of the file as
// it was. Run it after painting a terrain:
//
//   cache_dominant_textures [--content DIR] scenes/physics_test.json [more scenes...]
//
// Exit status 0 when every named scene was read and written, 1 otherwise.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/setup/platform.h"
#include "session/game_types.h"
#include "vehicle/terrain_ground_entity.h"

namespace {

using nlohmann::json;

/// The JSON object of a scene whose path of names from a root is `path` ("A/B/C").
json* FindObject(json& objects, const std::string& path) {
  const size_t slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (json& o : objects) {
    if (!o.is_object() || o.value("name", std::string()) != head) continue;
    if (slash == std::string::npos) return &o;
    auto it = o.find("children");
    if (it == o.end() || !it->is_array()) return nullptr;
    return FindObject(*it, path.substr(slash + 1));
  }
  return nullptr;
}

bool CacheScene(wf::Engine& engine, const std::string& contentDir, const std::string& scenePath) {
  const std::string file = scenePath.front() == '/' ? scenePath : contentDir + "/" + scenePath;
  json doc;
  {
    std::ifstream in(file);
    if (!in) {
      std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
      return false;
    }
    doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("objects")) {
      std::fprintf(stderr, "%s: not a scene file\n", file.c_str());
      return false;
    }
  }
  wf::Scene* scene = engine.Scenes().LoadSceneFile(file);
  if (!scene) return false;

  int cached = 0;
  bool ok = true;
  for (wf::Object* root : scene->Roots())
    for (wf::TerrainGroundEntity* e : root->GetComponentsInChildren<wf::TerrainGroundEntity>(true)) {
      const std::string path = e->transform().Path();
      json* o = FindObject(doc["objects"], path);
      if (!o || !e->CacheDominantTextures()) {
        std::fprintf(stderr, "%s: %s: not cached\n", file.c_str(), path.c_str());
        ok = false;
        continue;
      }
      // Templates instanced in the scene are left alone: only terrains written in the file.
      for (json& c : (*o)["components"])
        if (c.value("type", std::string()) == "TerrainGroundEntity") {
          c["DominateTextures"] = std::vector<int>(e->DominateTextures.begin(), e->DominateTextures.end());
          c["StepX"] = e->StepX;
          c["StepZ"] = e->StepZ;
          ++cached;
          break;
        }
    }
  std::ofstream out(file);
  out << doc.dump(1) << "\n";
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", file.c_str());
    return false;
  }
  std::printf("%s: %d terrain(s) cached\n", file.c_str(), cached);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string contentDir = WF_DEFAULT_CONTENT_DIR;
  std::vector<std::string> scenes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--content" && i + 1 < argc)
      contentDir = argv[++i];
    else if (a == "--help" || a == "-h") {
      std::printf("usage: cache_dominant_textures [--content DIR] SCENE.json...\n");
      return 0;
    } else
      scenes.push_back(a);
  }
  if (scenes.empty()) {
    std::fprintf(stderr, "usage: cache_dominant_textures [--content DIR] SCENE.json...\n");
    return 1;
  }
  wf::EngineOptions options;
  options.headless = true;
  options.contentDir = contentDir;
  bool ok = true;
  for (const std::string& s : scenes) {
    // A fresh engine per scene: nothing of one scene leaks into the next.
    std::unique_ptr<wf::Engine> engine = wf::CreateEngine(options);
    wf::RegisterGameTypes(engine->Types());
    ok = CacheScene(*engine, contentDir, s) && ok;
  }
  return ok ? 0 : 1;
}
