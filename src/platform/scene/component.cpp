/*
 * Switches a component between running and stopped and ties frame tasks to it. SetEnabled passes
 * changes to RunEnable and RunDisable, whose running_ flag keeps OnEnable and OnDisable strictly
 * alternating.
 */
#include "platform/scene/component.h"

#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/time/task_scheduler.h"

namespace wf {

Component::~Component() {
  if (object_ && !OwnedTasks().empty()) StopAllTasks();
}

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Only the flag is stored while the object is inactive or under construction; RunEnable reads it
  // when called later.
  if (!object_ || object_->constructing_ || !object_->ActiveInHierarchy() || destroying_) return;
  if (enabled)
    RunEnable();
  else
    RunDisable();
}

void Component::RunEnable() {
  if (running_ || !enabled_) return;
  // Set before the hook, so an OnEnable that disables its own component still gets its OnDisable.
  running_ = true;
  if (!started_) engine().QueueStart(*this);
  OnEnable();
}

void Component::RunDisable() {
  if (!running_) return;
  running_ = false;
  OnDisable();
}

TaskId Component::StartTask(FrameTask task) {
  Engine& e = engine();
  return e.Tasks().Start(std::move(task), this, e.GetTime().TimeD());
}

void Component::StopTask(TaskId id) {
  if (id != 0) engine().Tasks().Stop(id);
}

void Component::StopAllTasks() {
  TaskScheduler& s = engine().Tasks();
  // Iterates over a copy, so stopping a task may change the owner's list.
  const std::vector<TaskId> ids = OwnedTasks();
  for (TaskId id : ids) s.Stop(id);
}

}  // namespace wf
