#include "frontend/lights_on.h"

#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/time/task_scheduler.h"

namespace wf {

namespace {
FrameTask SwitchItUp(Ref<Object> target) {
  if (Object* o = target.Get()) o->SetActive(false);
  co_await WaitSeconds{LightsOn::kWait};
  if (Object* o = target.Get()) o->SetActive(true);
  co_await WaitSeconds{LightsOn::kWait};
}
}  // namespace

void LightsOn::Start() {
  // The routine switches off the object that would own it, and a component's tasks end when
  // its object is deactivated: it runs without an owner and is stopped when this component
  // goes.
  Engine& e = engine();
  task_ = e.Tasks().Start(SwitchItUp(Ref<Object>(&object())), nullptr, e.GetTime().TimeD());
}

bool LightsOn::Switching() const { return task_ != 0 && engine().Tasks().IsRunning(task_); }

void LightsOn::OnDestroy() {
  if (task_ != 0) engine().Tasks().Stop(task_);
  task_ = 0;
}

}  // namespace wf
