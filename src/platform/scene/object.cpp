/*
 * Attaches components and turns changes of an object's effective active flag into Awake, enable
 * and disable calls down the tree. A component attached to an active object wakes at once;
 * otherwise Awake waits for RefreshActive or Engine::ActivateConstructed. After a change of
 * parent, root lists and scene ownership are brought in line before the flags are refreshed.
 */
#include "platform/scene/object.h"

#include <algorithm>

#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace wf {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

Object::~Object() {
  // Components go first, while the object they point at still exists.
  while (!components_.empty()) components_.pop_back();
}

Engine& Object::engine() const { return scene_->engine(); }

void Object::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

int Object::RootIndex() const {
  const auto& roots = scene_->Roots();
  auto it = std::find(roots.begin(), roots.end(), this);
  return it == roots.end() ? -1 : static_cast<int>(it - roots.begin());
}

void Object::Attach(std::unique_ptr<Component> c, const std::type_info& type) {
  AttachTyped(std::move(c), std::type_index(type));
}

void Object::AttachTyped(std::unique_ptr<Component> c, std::type_index type) {
  Component* raw = c.get();
  const TypeRegistry& types = engine().Types();
  // These fields come first: ListComponent sorts by execution order, and Awake may ask for its
  // object.
  raw->object_ = this;
  raw->typeName_ = &types.NameOf(type);
  raw->executionOrder_ = types.ExecutionOrderOf(type);
  components_.push_back(std::move(c));
  engine().ListComponent(*raw);
  if (activeInHierarchy_ && !constructing_) {
    raw->awoken_ = true;
    raw->Awake();
    // Tested again because Awake may have deactivated the object or destroyed the component.
    if (activeInHierarchy_ && !raw->destroying_) raw->RunEnable();
  }
}

Component* Object::AddComponent(std::string_view typeName) {
  const ComponentType* t = engine().Types().FindComponent(typeName);
  if (!t) return nullptr;
  std::unique_ptr<Component> c = t->create();
  Component* raw = c.get();
  AttachTyped(std::move(c), t->type);
  return raw;
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive();
}

void Object::RefreshActive() {
  const Transform* p = transform_.Parent();
  const bool parentActive = p ? p->object().activeInHierarchy_ : true;
  const bool now = activeSelf_ && parentActive && !constructing_ && !destroying_;
  // Children depend on this flag alone, so an unchanged value ends the walk. Example:
  // SetActive(true) under an inactive parent only records activeSelf_.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) {
    // Index loop: Awake may add components to this object.
    for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
      Component* c = components_[i].get();
      if (c->destroying_) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      if (activeInHierarchy_ && !c->destroying_) c->RunEnable();
    }
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      c->StopAllTasks();
      c->RunDisable();
    }
  }
  // A copy, since hooks run by the refresh may change the child list.
  const std::vector<Transform*> children = transform_.Children();
  for (Transform* child : children) child->object().RefreshActive();
}

void Object::OnParentChanged(Object* oldParent) {
  Transform* np = transform_.Parent();
  // Must precede MoveToScene: scene_ still has to be the old scene, whose root list holds this
  // object.
  if (!oldParent) scene_->RemoveRoot(this);
  if (np) {
    if (&np->object().GetScene() != scene_) MoveToScene(np->object().GetScene());
  } else {
    scene_->AddRoot(this);
  }
  RefreshActive();
}

void Object::MoveToScene(Scene& scene) {
  if (&scene == scene_) return;
  // Each object is owned by its scene separately, so ownership passes through self and the
  // children follow one by one.
  std::unique_ptr<Object> self = scene_->Release(this);
  scene.Adopt(std::move(self));
  for (Transform* child : transform_.Children()) child->object().MoveToScene(scene);
}

}  // namespace wf
