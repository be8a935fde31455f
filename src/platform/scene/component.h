// Base of everything attached to a scene object.
//
// Lifecycle, in the order the engine calls it:
//   Awake       once, when the object is first active in the hierarchy (even if disabled)
//   OnEnable    each time the component becomes active and enabled
//   Start       once, before the first FixedUpdate or Update after the first OnEnable
//   FixedUpdate every physics step, Update every frame, LateUpdate after every Update
//   OnDisable   each time it stops being active and enabled (also before destruction)
//   OnDestroy   once, at the end of the frame in which it or its object was destroyed
// Contact and joint hooks are delivered after the physics step, never during it.
// An override of Update/FixedUpdate/LateUpdate must not call Component's own version: the
// base versions tell the engine to stop calling a hook the class does not use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/ref.h"
#include "platform/time/frame_task.h"
#include "platform/time/task_owner.h"

namespace wf {

class Object;
class Transform;
class Engine;
class FieldVisitor;
struct Collision;
class Collider;

class Component;
bool ComponentOrderLess(const Component* a, const Component* b);

class Component : public Living, public TaskOwner {
 public:
  Component() = default;
  ~Component() override;

  Object& object() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;
  /// Name the type is registered under ("Wheel"); the C++ type name when unregistered.
  const std::string& TypeName() const { return *typeName_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// True between OnEnable and OnDisable: enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const { return running_; }
  /// True once Destroy was called on it or its object (it still lives until the frame ends).
  bool IsDestroying() const { return destroying_; }

  /// Authored fields, declared once for loading, copying templates and inspecting.
  virtual void VisitFields(FieldVisitor& f) {}

  template <class T>
  T* GetComponent() const;

  // Frame tasks belong to their component: they end when it or its object is destroyed and
  // when its object is deactivated (disabling the component alone does not stop them).
  TaskId StartTask(FrameTask task);
  void StopTask(TaskId id);
  void StopAllTasks();

  // Lifecycle hooks (public so the platform's systems can deliver them).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() { hooks_ &= ~kHookUpdate; }
  virtual void FixedUpdate() { hooks_ &= ~kHookFixedUpdate; }
  virtual void LateUpdate() { hooks_ &= ~kHookLateUpdate; }
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionStay(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnJointBreak(float breakForce) {}

 private:
  friend class Object;
  friend class Engine;
  friend bool ComponentOrderLess(const Component* a, const Component* b);
  static constexpr uint8_t kHookUpdate = 1, kHookFixedUpdate = 2, kHookLateUpdate = 4;

  void RunEnable();
  void RunDisable();

  Object* object_ = nullptr;
  const std::string* typeName_ = nullptr;
  int executionOrder_ = 0;
  uint8_t hooks_ = kHookUpdate | kHookFixedUpdate | kHookLateUpdate;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool running_ = false;
  bool destroying_ = false;
  bool listed_ = false;
};

}  // namespace wf

#include "platform/scene/object.h"

namespace wf {
template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
}  // namespace wf
