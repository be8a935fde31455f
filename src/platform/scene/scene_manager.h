// Scene management: the build list (content/build.json), loading by build index or name,
// single or additive, synchronous or asynchronous with held activation, the scene-loaded
// event, and the scene that survives loads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/scene.h"

namespace wf {

class Engine;
class Object;

enum class LoadSceneMode { Single, Additive };

/// Progress of an asynchronous load. progress stops at 0.9 while activation is held.
class AsyncOperation {
 public:
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool Failed() const { return failed_; }
  bool AllowSceneActivation() const { return allowActivation_; }
  void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }

 private:
  friend class SceneManager;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
  bool allowActivation_ = true;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  /// Scene paths by build index; read from content/build.json on first use.
  const std::vector<std::string>& BuildList();
  void SetBuildList(std::vector<std::string> scenePaths);
  int SceneCountInBuildSettings() { return static_cast<int>(BuildList().size()); }
  /// Scene name (file name without folder and extension) of a build index; "" when out of range.
  std::string SceneNameAt(int buildIndex);
  /// The name a player reads for a scene of the build list (build.json's "titles", one per
  /// scene); its scene name when none is given.
  std::string SceneTitleAt(int buildIndex);
  /// Build index of a scene name; -1 when not in the build list.
  int BuildIndexOf(std::string_view name);

  Scene& ActiveScene();
  void SetActiveScene(Scene& scene) { active_ = &scene; }
  Scene& Persistent();
  Scene* GetSceneByName(std::string_view name);
  int LoadedSceneCount() const { return static_cast<int>(scenes_.size()); }
  template <class F>
  void ForEachLoadedScene(F&& f) {
    for (auto& s : scenes_) f(*s);
    if (persistent_) f(*persistent_);
  }

  /// Queues a load that happens at the end of the current frame (like a player's request).
  /// False, with one logged error, when the scene is not in the build list.
  bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  /// Loads at once; the scene's objects are created and their Awake and OnEnable have run
  /// on return. nullptr, with one logged error naming the file and object, on bad data (the
  /// scenes loaded before stay as they were).
  Scene* LoadSceneNow(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  Scene* LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  /// Loads a scene file by content path (or absolute path), outside the build list.
  Scene* LoadSceneFile(const std::string& path, LoadSceneMode mode = LoadSceneMode::Single);
  /// Starts an asynchronous load; its data is read at the end of this frame and it
  /// activates at the end of the first frame in which activation is allowed.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                 LoadSceneMode mode = LoadSceneMode::Single);
  /// Unloads one loaded scene (its objects are destroyed with their hooks).
  bool UnloadScene(Scene& scene);

  using SceneLoadedHandler = std::function<void(Scene&, LoadSceneMode)>;
  int AddSceneLoadedHandler(SceneLoadedHandler h);
  void RemoveSceneLoadedHandler(int id);

  // Engine internals.
  void ProcessPendingLoads();
  void UnloadAll();
  void MoveToPersistent(Object& root);

 private:
  struct Pending {
    std::string path;
    std::string name;
    int buildIndex;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op;
    std::unique_ptr<Scene> staged;  ///< built, waiting for activation
    std::vector<Object*> roots;
  };

  bool ResolveBuild(int index, std::string& path, std::string& name);
  std::unique_ptr<Scene> Build(const std::string& path, const std::string& name, int index,
                               std::vector<Object*>& roots, std::string& error);
  Scene* Activate(std::unique_ptr<Scene> scene, std::vector<Object*> roots, LoadSceneMode mode);
  void DestroyScene(Scene& scene);
  std::shared_ptr<AsyncOperation> Queue(int index, LoadSceneMode mode, bool async);

  Engine& engine_;
  bool buildListRead_ = false;
  std::vector<std::string> buildList_;
  std::vector<std::string> buildTitles_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  std::vector<Pending> pending_;
  std::vector<std::pair<int, SceneLoadedHandler>> loadedHandlers_;
  int nextHandler_ = 1;
};

/// Every component of type T on active objects of the loaded scenes (with includeInactive
/// also on inactive ones), in no guaranteed order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  auto all = FindObjectsOfType<T>(includeInactive);
  return all.empty() ? nullptr : all.front();
}

}  // namespace wf

#include "platform/scene/component.h"
#include "platform/scene/engine.h"

namespace wf {
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  Engine* e = Engine::Current();
  if (!e) return out;
  e->Scenes().ForEachLoadedScene([&](Scene& s) {
    s.ForEachObject([&](Object& o) {
      if (o.IsDestroying() || (!includeInactive && !o.ActiveInHierarchy())) return;
      for (const auto& c : o.Components())
        if (T* t = dynamic_cast<T*>(c.get()))
          if (includeInactive || t->Enabled()) out.push_back(t);
    });
  });
  return out;
}
}  // namespace wf
