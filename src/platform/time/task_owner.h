// Whatever owns frame tasks (every component): the scheduler lists each running task with its
// owner, so the owner can stop all of its tasks when it is deactivated or destroyed.
#pragma once

#include <vector>

#include "platform/time/frame_task.h"

namespace wf {

class TaskOwner {
 public:
  /// The owner's running tasks, oldest first.
  const std::vector<TaskId>& OwnedTasks() const { return tasks_; }

 protected:
  TaskOwner() = default;
  ~TaskOwner() = default;

 private:
  friend class TaskScheduler;
  std::vector<TaskId> tasks_;
};

}  // namespace wf
