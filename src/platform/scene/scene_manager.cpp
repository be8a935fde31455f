/*
 * Turns scene files into live scenes and keeps the set of loaded ones. A load has two stages:
 * Build reads the JSON into a staged scene whose objects have run no hooks yet, and Activate moves
 * that scene into scenes_, in single mode after tearing down the old ones, and wakes its objects.
 * LoadSceneNow and LoadSceneFile run both stages in one call, while LoadScene and LoadSceneAsync
 * put a request in pending_ for ProcessPendingLoads to work through later. active_ is a plain
 * pointer that owns nothing, so code that removes a scene must also reset it.
 */
#include "platform/scene/scene_manager.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_json.h"

namespace wf {
namespace {
// "scenes/town.day.json" gives "town.day": only the last extension is cut, and a name without a
// dot is kept whole.
std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}
}  // namespace

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
  // Objects can be created before any load: they live in an untitled scene that the first
  // single-mode load replaces.
  scenes_.push_back(std::make_unique<Scene>(engine_, "Untitled", -1));
  active_ = scenes_.back().get();
}

SceneManager::~SceneManager() = default;

const std::vector<std::string>& SceneManager::BuildList() {
  if (!buildListRead_) {
    // Set before the read, so a missing or malformed build.json is not read again on every call.
    buildListRead_ = true;
    std::string text;
    if (engine_.Assets().ReadText("build.json", text)) {
      // Parses without exceptions and accepts comments; malformed text gives a discarded value,
      // which fails the is_object test below.
      nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
      if (j.is_object() && j.contains("scenes") && j["scenes"].is_array()) {
        for (const auto& s : j["scenes"]) {
          std::string why;
          if (!s.is_string())
            log::Error("build.json: a scene entry is {0}, not a path", s.is_null() ? "null" : s.type_name());
          else if (!engine_.Assets().CheckContentPath(s.get<std::string>(), why))
            log::Error("build.json: '{0}': {1}", s.get<std::string>(), why);
          // A refused entry keeps its place, so the build indices of the others stay.
          buildList_.push_back(s.is_string() && why.empty() ? s.get<std::string>() : std::string());
        }
        // Titles pair with scenes by position, so an entry that is not a string is stored as "" to
        // hold its place, and SceneTitleAt falls back to the scene name for it.
        if (j.contains("titles") && j["titles"].is_array())
          for (const auto& t : j["titles"]) buildTitles_.push_back(t.is_string() ? t.get<std::string>() : "");
      } else {
        log::Error("build.json: expected {{\"scenes\": [paths]}}");
      }
    }
  }
  return buildList_;
}

void SceneManager::SetBuildList(std::vector<std::string> scenePaths) {
  buildList_ = std::move(scenePaths);
  buildTitles_.clear();  // titles belong to the list they were written for
  buildListRead_ = true;
}

std::string SceneManager::SceneNameAt(int index) {
  const auto& list = BuildList();
  return index >= 0 && index < static_cast<int>(list.size()) ? StemOf(list[static_cast<size_t>(index)]) : "";
}

std::string SceneManager::SceneTitleAt(int index) {
  // Called for its side effect: the first read also fills buildTitles_.
  BuildList();
  if (index >= 0 && index < static_cast<int>(buildTitles_.size()) &&
      !buildTitles_[static_cast<size_t>(index)].empty())
    return buildTitles_[static_cast<size_t>(index)];
  return SceneNameAt(index);
}

// The first match wins: with "a/town.json" and "b/town.json" listed, "town" gives 0 and only the
// full path "b/town.json" gives 1.
int SceneManager::BuildIndexOf(std::string_view name) {
  const auto& list = BuildList();
  for (size_t i = 0; i < list.size(); ++i)
    if (StemOf(list[i]) == name || list[i] == name) return static_cast<int>(i);
  return -1;
}

Scene& SceneManager::ActiveScene() {
  if (!active_) {
    scenes_.push_back(std::make_unique<Scene>(engine_, "Untitled", -1));
    active_ = scenes_.back().get();
  }
  return *active_;
}

Scene& SceneManager::Persistent() {
  // Held outside scenes_, so a single-mode load, which empties scenes_, leaves it alone.
  if (!persistent_) persistent_ = std::make_unique<Scene>(engine_, "DontDestroyOnLoad", -1);
  return *persistent_;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (auto& s : scenes_)
    if (s->Name() == name) return s.get();
  return nullptr;
}

// False means the index is out of range. A refused entry still resolves, to an empty path that
// Build reports as an error. The strings are copies, so a queued load keeps its file even if
// SetBuildList runs before it.
bool SceneManager::ResolveBuild(int index, std::string& path, std::string& name) {
  const auto& list = BuildList();
  if (index < 0 || index >= static_cast<int>(list.size())) return false;
  path = list[static_cast<size_t>(index)];
  name = StemOf(path);
  return true;
}

// The caller owns the result, which is not in scenes_ yet. roots is filled only on success; a
// failure returns nullptr with error set.
std::unique_ptr<Scene> SceneManager::Build(const std::string& path, const std::string& name, int index,
                                           std::vector<Object*>& roots, std::string& error) {
  std::string text, why;
  if (path.empty()) {
    error = "the build list has no usable scene at this index";
    return nullptr;
  }
  if (!engine_.Assets().ReadText(path, text, &why)) {
    error = path + ": " + why;
    return nullptr;
  }
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
  if (j.is_discarded()) {
    error = path + ": malformed JSON";
    return nullptr;
  }
  const nlohmann::json* objects = j.is_object() && j.contains("objects") ? &j["objects"] : nullptr;
  if (!objects || !objects->is_array()) {
    error = path + ": a scene needs an \"objects\" list";
    return nullptr;
  }
  auto scene = std::make_unique<Scene>(engine_, name, index);
  scene->loaded_ = false;
  BuildContext ctx(engine_, path, false);
  for (const auto& oj : *objects) {
    Object* o = BuildObject(ctx, oj, *scene, nullptr);
    if (!ctx.error.empty()) break;
    ctx.roots.push_back(o);
  }
  // Fields wait until all roots exist, so an object can refer to one further down the list. The
  // recorded fields point into j, which has to outlive this call.
  if (ctx.error.empty()) ApplyPendingFields(ctx);
  if (!ctx.error.empty()) {
    error = ctx.error;
    // Nothing ran yet: discarding the staged objects calls no game code.
    for (Object* r : std::vector<Object*>(scene->Roots())) engine_.DestroyImmediate(*r);
    return nullptr;
  }
  roots = ctx.roots;
  return scene;
}

// The notice goes out while the objects still exist and loaded_ is still true. Taking the scene
// out of scenes_ and resetting active_ is left to the caller.
void SceneManager::DestroyScene(Scene& scene) {
  engine_.NotifySceneUnloading(scene);
  scene.loaded_ = false;
  // Walks a copy, because destroying a root may change the scene's own list.
  for (Object* r : std::vector<Object*>(scene.Roots())) engine_.DestroyImmediate(*r);
}

Scene* SceneManager::Activate(std::unique_ptr<Scene> scene, std::vector<Object*> roots, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    std::vector<std::unique_ptr<Scene>> old;
    // The old scenes leave scenes_ before their teardown, so code that runs during it no longer
    // finds them there, and active_ cannot point at a freed scene.
    old.swap(scenes_);
    active_ = nullptr;
    for (auto& s : old) DestroyScene(*s);
    old.clear();
  }
  Scene* raw = scene.get();
  // The scene is marked loaded, listed and, where due, active before its objects wake, so their
  // hooks already find it through ActiveScene and ForEachLoadedScene.
  raw->loaded_ = true;
  scenes_.push_back(std::move(scene));
  if (mode == LoadSceneMode::Single || !active_) active_ = raw;
  engine_.ActivateConstructed(roots);
  // Iterates a copy so that a handler may add or remove handlers. One removed during the loop is
  // still called for this load, and one added first hears of the next.
  const auto handlers = loadedHandlers_;
  for (auto& [id, h] : handlers) h(*raw, mode);
  return raw;
}

Scene* SceneManager::LoadSceneFile(const std::string& path, LoadSceneMode mode) {
  std::vector<Object*> roots;
  std::string error;
  std::unique_ptr<Scene> s = Build(path, StemOf(path), BuildIndexOf(StemOf(path)), roots, error);
  if (!s) {
    log::Error("{0}", error);
    return nullptr;
  }
  return Activate(std::move(s), std::move(roots), mode);
}

Scene* SceneManager::LoadSceneNow(int index, LoadSceneMode mode) {
  std::string path, name;
  if (!ResolveBuild(index, path, name)) {
    log::Error("Scene with build index {0} is not in the build list", index);
    return nullptr;
  }
  std::vector<Object*> roots;
  std::string error;
  std::unique_ptr<Scene> s = Build(path, name, index, roots, error);
  if (!s) {
    log::Error("{0}", error);
    return nullptr;
  }
  return Activate(std::move(s), std::move(roots), mode);
}

Scene* SceneManager::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    log::Error("Scene '{0}' is not in the build list", name);
    return nullptr;
  }
  return LoadSceneNow(index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::Queue(int index, LoadSceneMode mode, bool async) {
  Pending p;
  if (!ResolveBuild(index, p.path, p.name)) {
    log::Error("Scene with build index {0} is not in the build list", index);
    return nullptr;
  }
  p.buildIndex = index;
  p.mode = mode;
  p.op = std::make_shared<AsyncOperation>();
  if (!async) p.op->allowActivation_ = true;
  // Copied before p is moved into the queue, which leaves p.op empty.
  auto op = p.op;
  pending_.push_back(std::move(p));
  return op;
}

// Only tells whether the request was queued; a file that later fails to build shows up in the log.
bool SceneManager::LoadScene(int index, LoadSceneMode mode) { return Queue(index, mode, false) != nullptr; }

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    log::Error("Scene '{0}' is not in the build list", name);
    return false;
  }
  return LoadScene(index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int index, LoadSceneMode mode) {
  return Queue(index, mode, true);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    log::Error("Scene '{0}' is not in the build list", name);
    return nullptr;
  }
  return Queue(index, mode, true);
}

void SceneManager::ProcessPendingLoads() {
  if (pending_.empty()) return;
  // Loads activate in the order they were asked for; a held one holds those after it. A
  // scene that asks for a load while it activates (a loader scene) gets it at the end of the
  // next frame, so it is shown at least once; the list may grow meanwhile, so no reference
  // into it is held across an activation.
  const size_t count = pending_.size();
  // Counts the finished entries and so outlives the loop. With three loads queued and the second
  // held, i stops at 1: the first is erased, the second stays staged and the third is not even
  // read.
  size_t i = 0;
  for (; i < count; ++i) {
    Pending& p = pending_[i];
    if (!p.staged) {
      std::string error;
      p.staged = Build(p.path, p.name, p.buildIndex, p.roots, error);
      if (!p.staged) {
        log::Error("{0}", error);
        p.op->failed_ = true;
        p.op->done_ = true;
        p.op->progress_ = 1.0f;
        // A failed load counts as finished, so it is erased below and does not block those after
        // it.
        continue;
      }
      p.op->progress_ = 0.9f;
    }
    if (!p.op->allowActivation_) break;
    // Everything still needed is taken out of the entry first, since a load queued during Activate
    // can reallocate pending_ and leave p dangling.
    const std::shared_ptr<AsyncOperation> op = p.op;
    const LoadSceneMode mode = p.mode;
    std::unique_ptr<Scene> staged = std::move(p.staged);
    std::vector<Object*> roots = std::move(p.roots);
    Activate(std::move(staged), std::move(roots), mode);
    // Set after Activate, so hooks and scene-loaded handlers still see 0.9 and IsDone() false.
    op->progress_ = 1.0f;
    op->done_ = true;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(i));
}

bool SceneManager::UnloadScene(Scene& scene) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.get() == &scene; });
  if (it == scenes_.end()) return false;
  // Ownership moves to a local, so the Scene outlives its teardown although it has already left
  // scenes_. The caller's reference is dead once this returns true.
  std::unique_ptr<Scene> owned = std::move(*it);
  scenes_.erase(it);
  DestroyScene(*owned);
  // The longest-listed remaining scene takes over; with none left, ActiveScene creates an untitled
  // one on demand.
  if (active_ == owned.get()) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
  return true;
}

void SceneManager::UnloadAll() {
  for (auto& p : pending_)
    if (p.staged) DestroyScene(*p.staged);
  pending_.clear();
  for (auto& s : scenes_) DestroyScene(*s);
  // Goes last, so persistent objects are still there while the other scenes are torn down.
  if (persistent_) DestroyScene(*persistent_);
}

int SceneManager::AddSceneLoadedHandler(SceneLoadedHandler h) {
  loadedHandlers_.emplace_back(nextHandler_, std::move(h));
  return nextHandler_++;
}

void SceneManager::RemoveSceneLoadedHandler(int id) {
  loadedHandlers_.erase(std::remove_if(loadedHandlers_.begin(), loadedHandlers_.end(),
                                       [&](const auto& p) { return p.first == id; }),
                        loadedHandlers_.end());
}

void SceneManager::MoveToPersistent(Object& root) {
  Scene& target = Persistent();
  if (&root.GetScene() == &target) return;
  // Has to precede MoveToScene, while GetScene() still gives the old scene.
  root.GetScene().RemoveRoot(&root);
  root.MoveToScene(target);
  target.AddRoot(&root);
}

}  // namespace wf
