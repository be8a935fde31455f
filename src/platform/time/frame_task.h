// Frame tasks: coroutines that run across frames on the main thread.
//
//   FrameTask Blink() {
//     for (;;) { SetLamp(true); co_await WaitSeconds{0.5f}; SetLamp(false); co_await NextFrame{}; }
//   }
//   TaskId id = StartTask(Blink());   // runs at once up to its first wait
//
// A task can await another FrameTask, which then runs to its end before the first resumes.
// Tasks belong to a component (see Component::StartTask) and end with it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/time/coro.h"

namespace wf {

using TaskId = uint64_t;
class TaskScheduler;

/// Resume in the next frame, after every Update.
struct NextFrame {};
/// Resume in the first frame whose game time is at least `seconds` later.
struct WaitSeconds {
  float seconds;
};
/// Resume at the end of this frame, after rendering.
struct EndOfFrame {};
/// Resume after the next physics step.
struct NextFixedStep {};
/// Resume in the first frame (after Update) in which the condition holds.
struct WaitUntil {
  std::function<bool()> condition;
};

enum class TaskWait : uint8_t { Frame, Seconds, EndOfFrame, Fixed, Until };

class FrameTask {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    promise_type* promise;
    TaskWait kind;
    double seconds;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h);
    void await_resume() const noexcept {}
  };

  struct ChildAwaiter {
    promise_type* parent;
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    coro::coroutine_handle<> await_suspend(coro::coroutine_handle<> h) noexcept;
    void await_resume() const noexcept {}
  };

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    coro::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    TaskScheduler* scheduler = nullptr;
    TaskId root = 0;
    coro::coroutine_handle<> continuation;

    FrameTask get_return_object() { return FrameTask(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    WaitAwaiter await_transform(NextFrame) { return {this, TaskWait::Frame, 0.0, {}}; }
    WaitAwaiter await_transform(WaitSeconds w) { return {this, TaskWait::Seconds, w.seconds, {}}; }
    WaitAwaiter await_transform(EndOfFrame) { return {this, TaskWait::EndOfFrame, 0.0, {}}; }
    WaitAwaiter await_transform(NextFixedStep) { return {this, TaskWait::Fixed, 0.0, {}}; }
    WaitAwaiter await_transform(WaitUntil w) { return {this, TaskWait::Until, 0.0, std::move(w.condition)}; }
    ChildAwaiter await_transform(FrameTask&& child) { return {this, child.handle_}; }
    ChildAwaiter await_transform(FrameTask& child) { return {this, child.handle_}; }
  };

  FrameTask() = default;
  explicit FrameTask(Handle h) : handle_(h) {}
  FrameTask(FrameTask&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  FrameTask& operator=(FrameTask&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  FrameTask(const FrameTask&) = delete;
  FrameTask& operator=(const FrameTask&) = delete;
  ~FrameTask() {
    if (handle_) handle_.destroy();
  }

  /// Hands the coroutine to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

}  // namespace wf
