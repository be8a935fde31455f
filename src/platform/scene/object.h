// A scene object: name, tag, layer, active flag, one Transform and its components.
// Objects are owned by their Scene; keep Ref<Object> rather than raw pointers across frames.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace wf {

class Component;
class Scene;
class Engine;

class Object : public Living {
 public:
  Object(Scene& scene, std::string name);
  ~Object() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Physics layer, 0..31.
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  /// True once Destroy was called on it or an ancestor (it lives until the frame ends).
  bool IsDestroying() const { return destroying_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& GetScene() const { return *scene_; }
  Engine& engine() const;

  /// Adds a component; its Awake and OnEnable run at once when the object is active.
  template <class T>
  T* AddComponent() {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    Attach(std::move(c), typeid(T));
    return raw;
  }
  /// Adds a component of a registered type by name; nullptr when the name is unknown.
  Component* AddComponent(std::string_view typeName);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  /// First component of type T (or derived) on this object, nullptr when none.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// This object first, then its ancestors; inactive objects only with includeInactive.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = &transform_; t; t = t->Parent()) {
      const Object& o = t->object();
      if (!includeInactive && !o.activeInHierarchy_) continue;
      if (T* c = o.GetComponent<T>()) return c;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const Transform* t = &transform_; t; t = t->Parent()) {
      const Object& o = t->object();
      if (!includeInactive && !o.activeInHierarchy_) continue;
      for (T* c : o.GetComponents<T>()) out.push_back(c);
    }
    return out;
  }
  /// This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (const Transform* child : transform_.Children())
      if (T* c = child->object().GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }

  /// Index among the root objects of its scene (roots only).
  int RootIndex() const;

 private:
  friend class Transform;
  friend class Scene;
  friend class Engine;
  friend class Component;
  friend class SceneManager;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const Transform* child : transform_.Children())
      child->object().CollectInChildren(out, includeInactive);
  }

  void Attach(std::unique_ptr<Component> c, const std::type_info& type);
  void AttachTyped(std::unique_ptr<Component> c, std::type_index type);
  void OnParentChanged(Object* oldParent);
  /// Recomputes activeInHierarchy for this subtree and runs the hooks of what changed.
  void RefreshActive();
  void MoveToScene(Scene& scene);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool constructing_ = false;  ///< inside an activation batch: hooks wait for its end
  bool destroying_ = false;
  size_t sceneIndex_ = 0;  ///< position in the scene's object list
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace wf
