#include "platform/time/task_scheduler.h"

#include <algorithm>

#include "platform/time/task_owner.h"

namespace wf {

void FrameTask::WaitAwaiter::await_suspend(coro::coroutine_handle<> h) {
  promise->scheduler->Park(promise->root, h, kind, seconds, std::move(condition));
}

coro::coroutine_handle<> FrameTask::ChildAwaiter::await_suspend(coro::coroutine_handle<> h) noexcept {
  promise_type& c = child.promise();
  c.scheduler = parent->scheduler;
  c.root = parent->root;
  c.continuation = h;
  return child;
}

coro::coroutine_handle<> FrameTask::FinalAwaiter::await_suspend(Handle h) noexcept {
  // A child hands control back to the task that awaited it; a root task just stops here
  // and the scheduler destroys it.
  if (auto cont = h.promise().continuation) return cont;
  return coro::noop_coroutine();
}

TaskScheduler::~TaskScheduler() {
  for (auto& [id, r] : records_)
    if (r.root) r.root.destroy();
}

TaskId TaskScheduler::Start(FrameTask task, TaskOwner* owner, double now) {
  if (!task.Valid()) return 0;
  now_ = now;
  const TaskId id = nextId_++;
  Record& r = records_[id];
  r.root = task.Release();
  r.root.promise().scheduler = this;
  r.root.promise().root = id;
  r.owner = owner;
  // Listed with its owner before it runs, so the task can stop itself (or its owner can be
  // deactivated) during its first stretch.
  if (owner) owner->tasks_.push_back(id);
  Run(id, r.root);
  return records_.count(id) ? id : 0;
}

void TaskScheduler::Park(TaskId id, coro::coroutine_handle<> leaf, TaskWait kind, double seconds,
                         std::function<bool()> condition) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  Record& r = it->second;
  r.leaf = leaf;
  r.kind = kind;
  r.wakeAt = now_ + seconds;
  r.condition = std::move(condition);
  // Second and condition waits are checked with the frame waits, after Update.
  const TaskWait list = (kind == TaskWait::Seconds || kind == TaskWait::Until) ? TaskWait::Frame : kind;
  List(list).push_back(id);
}

void TaskScheduler::Run(TaskId id, coro::coroutine_handle<> h) {
  const TaskId previous = running_;
  running_ = id;
  h.resume();
  running_ = previous;
  auto it = records_.find(id);
  if (it == records_.end()) return;
  if (it->second.stopRequested || it->second.root.done()) Finish(id);
}

void TaskScheduler::Finish(TaskId id) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  FrameTask::Handle root = it->second.root;
  TaskOwner* owner = it->second.owner;
  records_.erase(it);
  if (owner) {
    auto& t = owner->tasks_;
    t.erase(std::remove(t.begin(), t.end(), id), t.end());
  }
  // Destroying the root frame destroys the frames of the children it awaits.
  root.destroy();
}

void TaskScheduler::Stop(TaskId id) {
  auto it = records_.find(id);
  if (it == records_.end()) return;
  if (id == running_) {
    // Destroying a running coroutine is not allowed: end it when it next suspends.
    it->second.stopRequested = true;
    return;
  }
  Finish(id);
}

void TaskScheduler::ResumeFrame(double now) {
  now_ = now;
  std::vector<TaskId> list;
  list.swap(List(TaskWait::Frame));
  for (TaskId id : list) {
    auto it = records_.find(id);
    if (it == records_.end()) continue;
    Record& r = it->second;
    bool due = true;
    if (r.kind == TaskWait::Seconds)
      due = now + 1e-6 >= r.wakeAt;  // float frame times add up inexactly
    else if (r.kind == TaskWait::Until)
      due = !r.condition || r.condition();
    if (!due) {
      List(TaskWait::Frame).push_back(id);
      continue;
    }
    Run(id, r.leaf);
  }
}

void TaskScheduler::ResumeList(TaskWait kind, double now) {
  now_ = now;
  std::vector<TaskId> list;
  list.swap(List(kind));
  for (TaskId id : list) {
    auto it = records_.find(id);
    if (it == records_.end()) continue;
    Run(id, it->second.leaf);
  }
}

}  // namespace wf
