// Keeps the suspended frame tasks of one engine and resumes them at their waits.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/time/frame_task.h"

namespace wf {

class TaskOwner;

class TaskScheduler {
 public:
  TaskScheduler() = default;
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  /// Starts the task now (it runs up to its first wait); 0 when the task is empty or ended
  /// before its first wait. owner may be null; it is told when the task ends.
  TaskId Start(FrameTask task, TaskOwner* owner, double now);
  /// Ends a task; harmless for ended or unknown ids. A task may stop itself.
  void Stop(TaskId id);
  bool IsRunning(TaskId id) const { return records_.count(id) != 0; }
  size_t Count() const { return records_.size(); }

  /// Frame waits, due second waits and satisfied conditions (after Update).
  void ResumeFrame(double now);
  void ResumeEndOfFrame(double now) { ResumeList(TaskWait::EndOfFrame, now); }
  void ResumeFixed(double now) { ResumeList(TaskWait::Fixed, now); }

  // Called by the awaiters.
  void Park(TaskId id, coro::coroutine_handle<> leaf, TaskWait kind, double seconds,
            std::function<bool()> condition);

 private:
  struct Record {
    FrameTask::Handle root;
    coro::coroutine_handle<> leaf;
    TaskWait kind = TaskWait::Frame;
    double wakeAt = 0.0;
    std::function<bool()> condition;
    TaskOwner* owner = nullptr;
    bool stopRequested = false;
  };

  void ResumeList(TaskWait kind, double now);
  void Run(TaskId id, coro::coroutine_handle<> h);
  void Finish(TaskId id);
  std::vector<TaskId>& List(TaskWait kind) { return waiting_[static_cast<int>(kind)]; }

  std::unordered_map<TaskId, Record> records_;
  std::vector<TaskId> waiting_[5];
  TaskId nextId_ = 1;
  TaskId running_ = 0;
  double now_ = 0.0;
};

}  // namespace wf
