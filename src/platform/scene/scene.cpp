/*
 * Owns a scene's objects and keeps two lists: objects_ for ownership, and roots_ for the ones
 * without a parent. sceneIndex_ mirrors an object's slot in objects_, which lets Release take it
 * out without a search; Adopt completes the move in the other scene. Neither touches roots_, which
 * Object::OnParentChanged maintains.
 */
#include "platform/scene/scene.h"

#include <algorithm>

#include "platform/scene/object.h"

namespace wf {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
  // Children are destroyed with the scene; no hooks run here (the engine runs them before).
  roots_.clear();
  objects_.clear();
}

Object* Scene::CreateObject(std::string name) {
  auto o = std::make_unique<Object>(*this, std::move(name));
  Object* raw = o.get();
  raw->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(o));
  roots_.push_back(raw);
  raw->RefreshActive();
  return raw;
}

std::vector<Object*> Scene::GetRootObjects() const { return roots_; }

void Scene::AddRoot(Object* o) { roots_.push_back(o); }

void Scene::RemoveRoot(Object* o) {
  auto it = std::find(roots_.begin(), roots_.end(), o);
  if (it != roots_.end()) roots_.erase(it);
}

// The last object fills the gap: releasing slot 0 of three moves slot 2 into it and sets that
// object's index to 0.
std::unique_ptr<Object> Scene::Release(Object* o) {
  const size_t i = o->sceneIndex_;
  std::unique_ptr<Object> out = std::move(objects_[i]);
  if (i + 1 != objects_.size()) {
    objects_[i] = std::move(objects_.back());
    objects_[i]->sceneIndex_ = i;
  }
  objects_.pop_back();
  return out;
}

void Scene::Adopt(std::unique_ptr<Object> o) {
  o->sceneIndex_ = objects_.size();
  o->scene_ = this;
  objects_.push_back(std::move(o));
}

}  // namespace wf

namespace wf {

Object* Scene::CreateConstructing(std::string name) {
  auto o = std::make_unique<Object>(*this, std::move(name));
  Object* raw = o.get();
  // Keeps RefreshActive from making the object active, so no hooks run yet.
  raw->constructing_ = true;
  raw->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(o));
  roots_.push_back(raw);
  return raw;
}

}  // namespace wf
