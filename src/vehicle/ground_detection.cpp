/*
 * Answers surface queries through one shared registry instance. The per-object lookup caches its
 * result by address, including the result that an object has no entity. When the registry is
 * absent, asking for the default record creates one, while the per-object lookup only logs an
 * error and returns null.
 */
#include "vehicle/ground_detection.h"

#include "core/settings.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"
#include "vehicle/ground_entity.h"

namespace wf {

void GroundDetection::VisitFields(FieldVisitor& f) {
  Singleton<GroundDetection>::VisitFields(f);
  f("DefaultGroundConfig", DefaultGroundConfig);
}

const GroundConfig* GroundDetection::GetDefaultGroundConfig() {
  GroundDetection* instance = Instance();
  if (!instance) {
    if (!Engine::Current()) return nullptr;
    log::Warning("Scene without GroundDetection");
    const ResourcesSettings* rs = B::ResourcesSettings();
    if (rs && rs->DefaultGroundDetection) Instantiate(*rs->DefaultGroundDetection);
    // Asked again because the template may not contain this component; only a registered instance
    // counts.
    instance = Instance();
    if (!instance) {
      // No usable template: a bare registry with a default record keeps wheels working.
      log::Error(
          "[GroundDetection] ResourcesSettings.DefaultGroundDetection does not make a GroundDetection");
      Object* o = CreateObject("GroundDetection");
      o->AddComponent<GroundDetection>();
      instance = Instance();
      if (!instance) return nullptr;
    }
    log::Info("GroundDetection has been created");
  }
  // Points into the registry component, so it must not be kept beyond that component's life.
  return &instance->DefaultGroundConfig;
}

IGroundEntity* GroundDetection::GetGroundEntity(Object* sceneObject) {
  GroundDetection* instance = Instance();
  if (!instance) {
    log::Error("Scene without GroundDetection");
    return nullptr;
  }
  if (!sceneObject) return nullptr;
  auto& cache = instance->groundsDictionary_;
  auto it = cache.find(sceneObject);
  if (it != cache.end()) {
    // A destroyed object's address may be reused by a new one: only a live entry counts.
    if (it->second.object.Get() == sceneObject) return it->second.entity.Get();
    it->second = Entry{sceneObject, sceneObject->GetComponent<IGroundEntity>()};
    return it->second.entity.Get();
  }
  // First lookup of this object: a null entity is stored too, so a ground entity added to the
  // object later goes unnoticed.
  Entry& e = cache[sceneObject];
  e.object = sceneObject;
  e.entity = sceneObject->GetComponent<IGroundEntity>();
  return e.entity.Get();
}

}  // namespace wf
