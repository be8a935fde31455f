// The engine: one per run (and one per test). It owns the scenes, time, the type registry,
// assets, preferences, random numbers, the platform's subsystems and the per-engine storage
// of class-wide game state, and runs one frame per RunFrame() call:
//
//   1. subsystems' BeginFrame (input)
//   2. fixed steps as game time asks: every FixedUpdate, subsystems' FixedStep (physics),
//      then AfterFixedStep (contact, trigger and joint-break reports); then, once,
//      AfterFixedSteps (interpolated display poses)
//   3. Start of components not started yet, every Update, then frame tasks waiting on the
//      next frame or on game-time seconds
//   4. every LateUpdate, then subsystems' LateFrame
//   5. subsystems' Render
//   6. end of frame: end-of-frame tasks, deferred destruction, scene loads, preference
//      writes, subsystems' EndFrame
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/math/random.h"
#include "platform/scene/ref.h"
#include "platform/time/time.h"

namespace wf {

class Component;
class Object;
class Scene;
class SceneManager;
class TypeRegistry;
class AssetStore;
class PrefsStore;
class TaskScheduler;

struct EngineOptions {
  /// No window, no GL and no audio device; render components still compute visibility.
  bool headless = true;
  /// Folder of authored data (build list, scenes, templates, settings, banks).
  std::string contentDir = "content";
  /// Folder of the preference file; empty means the user's config folder.
  std::string prefsDir;
  /// When > 0 every frame advances game time by exactly this many seconds.
  float fixedDelta = 0.0f;
  /// Seed of the engine's random numbers.
  uint64_t seed = 0x5eed;
};

/// A platform facility plugged into the frame (physics, rendering, input, audio).
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void BeginFrame() {}
  virtual void FixedStep(float dt) {}
  virtual void AfterFixedStep() {}
  /// Once per frame after all its fixed steps, before Start and Update (display poses).
  virtual void AfterFixedSteps() {}
  virtual void LateFrame() {}
  virtual void Render() {}
  virtual void EndFrame() {}
  /// A scene is about to be unloaded (its objects are destroyed next).
  virtual void OnSceneUnloading(Scene& scene) {}
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine whose frame is running, or the one created last.
  static Engine* Current();
  static bool HasCurrent() { return Current() != nullptr; }

  const EngineOptions& Options() const { return options_; }
  Time& GetTime() { return time_; }
  const Time& GetTime() const { return time_; }
  SceneManager& Scenes() { return *scenes_; }
  TypeRegistry& Types() { return *types_; }
  AssetStore& Assets() { return *assets_; }
  PrefsStore& Prefs() { return *prefs_; }
  Random& Rand() { return random_; }
  TaskScheduler& Tasks() { return *tasks_; }

  /// Runs one frame. Without an argument the frame lasts options.fixedDelta when set, else
  /// the wall-clock time since the previous frame.
  void RunFrame();
  void RunFrame(float unscaledDelta);
  /// Runs frames of dt seconds until `seconds` of game time have passed.
  void RunFor(float seconds, float dt = 0.02f);

  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  template <class T, class... A>
  T& AddSubsystem(A&&... args) {
    auto s = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *s;
    subsystemIndex_[std::type_index(typeid(T))] = s.get();
    subsystems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* Get() const {
    auto it = subsystemIndex_.find(std::type_index(typeid(T)));
    return it == subsystemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }

  /// Class-wide state of game code, kept per engine so every test starts clean.
  template <class T>
  T& Statics() {
    // Each type gets a small index once per process, so the lookup is a vector read (it sits
    // on hot paths: singletons, per-engine registries).
    static const size_t index = NextStaticsIndex();
    if (index >= statics_.size()) statics_.resize(index + 1);
    auto& slot = statics_[index];
    if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }

  // Used by Object and Component; not for game code.
  void ListComponent(Component& c);
  void QueueStart(Component& c);
  void QueueDestroy(Object& o, float delay);
  void QueueDestroy(Component& c, float delay);
  /// Destroys an object and its subtree now, hooks included. Loaders use it to discard
  /// what they built when a file turns out bad; game code uses Destroy.
  void DestroyImmediate(Object& o) { DestroyObjectNow(o); }
  /// Destroys now what was queued (normally at the end of the frame).
  void FlushDestroyed();
  /// Ends the construction of objects made with Scene::CreateConstructing: runs Awake and
  /// OnEnable for every component of the given subtrees, in tree order.
  void ActivateConstructed(const std::vector<Object*>& roots);
  void NotifySceneUnloading(Scene& scene) {
    for (auto& s : subsystems_) s->OnSceneUnloading(scene);
  }
  /// Runs Start for components queued since the last call.
  void RunPendingStarts();

 private:
  void RunFixedSteps();
  void DestroyObjectNow(Object& o);
  void DestroyComponentNow(Component& c);
  void CompactLists();

  EngineOptions options_;
  Time time_;
  Random random_;
  std::unique_ptr<TypeRegistry> types_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<PrefsStore> prefs_;
  std::unique_ptr<TaskScheduler> tasks_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  std::unordered_map<std::type_index, Subsystem*> subsystemIndex_;
  static size_t NextStaticsIndex();
  std::vector<std::shared_ptr<void>> statics_;

  std::vector<Component*> update_, fixed_, late_;
  std::vector<Ref<Component>> pendingStart_;
  struct PendingObject {
    Ref<Object> object;
    float at;
  };
  struct PendingComponent {
    Ref<Component> component;
    float at;
  };
  std::vector<PendingObject> destroyObjects_;
  std::vector<PendingComponent> destroyComponents_;
  bool listsDirty_ = false;
  bool quitRequested_ = false;
  double lastFrameClock_ = -1.0;
  Engine* previousCurrent_ = nullptr;
};

// Free functions over the current engine, for game code.

/// Creates an empty active object in the active scene (or under parent, in its scene).
Object* CreateObject(std::string name, Object* parent = nullptr);
/// Destroys the object and its subtree, or the component, at the end of the frame (or after
/// `delay` seconds of game time). Destroying twice is harmless; nullptr is ignored.
void Destroy(Object* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);
/// Moves a root object (or the root of its hierarchy) into the scene that survives loads.
void DontDestroyOnLoad(Object& object);
/// First active object with the tag in any loaded scene; nullptr when none.
Object* FindWithTag(std::string_view tag);
std::vector<Object*> FindObjectsWithTag(std::string_view tag);

}  // namespace wf
