// A loaded scene: it owns its objects. Root objects keep the order they were created in.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace wf {

class Object;
class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  /// Position in the build list; -1 for scenes that are not in it.
  int BuildIndex() const { return buildIndex_; }
  Engine& engine() const { return *engine_; }
  bool IsLoaded() const { return loaded_; }

  /// Creates an empty active object at the root (or under parent, which must be in this scene).
  Object* CreateObject(std::string name);
  /// Creates an object whose hooks wait until the engine activates what was built
  /// (Engine::ActivateConstructed); used by loaders and template copies.
  Object* CreateConstructing(std::string name);
  std::vector<Object*> GetRootObjects() const;
  const std::vector<Object*>& Roots() const { return roots_; }
  /// Every object of the scene, in no particular order.
  size_t ObjectCount() const { return objects_.size(); }
  template <class F>
  void ForEachObject(F&& f) const {
    for (const auto& o : objects_) f(*o);
  }

 private:
  friend class Object;
  friend class Engine;
  friend class SceneManager;

  void AddRoot(Object* o);
  void RemoveRoot(Object* o);
  std::unique_ptr<Object> Release(Object* o);
  void Adopt(std::unique_ptr<Object> o);

  Engine* engine_;
  std::string name_;
  int buildIndex_;
  bool loaded_ = true;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> roots_;
};

}  // namespace wf
