// Frame tasks: waits, nesting, and their end with their component's object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/time/task_scheduler.h"
#include "support/test_engine.h"

namespace wf {
namespace {

// Each coroutine writes its progress to log or ticks, so a test can tell at which frame a task
// resumed and whether it resumed at all.
class Tasker : public Component {
 public:
  std::vector<std::string> log;
  FrameTask Waits() {
    log.push_back("begin");
    co_await NextFrame{};
    log.push_back("next@" + std::to_string(engine().GetTime().FrameCount()));
    co_await WaitSeconds{0.1f};
    log.push_back("seconds@" + std::to_string(engine().GetTime().FrameCount()));
    co_await EndOfFrame{};
    log.push_back("end-of-frame");
  }
  FrameTask Child() {
    log.push_back("child-begin");
    co_await NextFrame{};
    log.push_back("child-end");
  }
  FrameTask Parent() {
    log.push_back("parent-begin");
    // The child starts at once inside this await, and the parent stays suspended until the child
    // has finished.
    co_await Child();
    log.push_back("parent-end");
  }
  // Counts once when started and once per resumed frame: after the start and two frames ticks is
  // 3.
  FrameTask Forever() {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  }
  FrameTask StopsItself() {
    log.push_back("a");
    // Stops the very task that is running. The body carries on to the next co_await, but must not
    // be resumed from it.
    StopAllTasks();
    co_await NextFrame{};
    log.push_back("never");
  }
  int ticks = 0;
};

class FrameTaskTest : public test::EngineTest {
 protected:
  test::EngineSetup Setup() const override { return {false, false, "", 0.0f}; }
};

TEST_F(FrameTaskTest, WaitsResumeAtTheirPoints) {
  auto* t = CreateObject("T")->AddComponent<Tasker>();
  t->StartTask(t->Waits());
  EXPECT_EQ(t->log, (std::vector<std::string>{"begin"})) << "runs at once up to its first wait";
  Frames(1);  // frame 1
  Frames(4);  // frames 2..5: 0.1 s after frame 1 is reached at frame 6
  // The two entries are "begin" and "next@1"; the timed wait is still pending after frame 5.
  EXPECT_EQ(t->log.size(), 2u);
  Frames(1);
  // The timed wait and the end-of-frame wait both finish within frame 6, so one more frame brings
  // both entries.
  EXPECT_EQ(t->log, (std::vector<std::string>{"begin", "next@1", "seconds@6", "end-of-frame"}));
  EXPECT_EQ(engine->Tasks().Count(), 0u);
}

TEST_F(FrameTaskTest, AwaitingAnotherTaskRunsItToTheEnd) {
  auto* t = CreateObject("T")->AddComponent<Tasker>();
  t->StartTask(t->Parent());
  EXPECT_EQ(t->log, (std::vector<std::string>{"parent-begin", "child-begin"}));
  Frames(1);
  // Parent resumes in the same frame in which the child ends, with no extra frame between them.
  EXPECT_EQ(t->log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
}

TEST_F(FrameTaskTest, TasksEndWhenTheObjectIsDeactivatedOrDestroyedNotWhenDisabled) {
  Object* o = CreateObject("T");
  auto* t = o->AddComponent<Tasker>();
  const TaskId id = t->StartTask(t->Forever());
  Frames(2);
  const int before = t->ticks;
  t->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(t->ticks, before + 1) << "disabling the component alone does not stop its tasks";
  o->SetActive(false);
  // Checked before another frame runs: deactivating the object ends the task at once.
  EXPECT_FALSE(engine->Tasks().IsRunning(id));
  Frames(2);
  EXPECT_EQ(t->ticks, before + 1);
  o->SetActive(true);
  // A new task gives the destroy case something to end; the count is read after one more frame.
  t->StartTask(t->Forever());
  Destroy(o);
  Frames(1);
  EXPECT_EQ(engine->Tasks().Count(), 0u);
}

TEST_F(FrameTaskTest, StopTaskAndStoppingItselfAreSafe) {
  auto* t = CreateObject("T")->AddComponent<Tasker>();
  const TaskId id = t->StartTask(t->Forever());
  t->StopTask(id);
  // Stopping an id that has already ended must do no harm.
  t->StopTask(id);
  EXPECT_FALSE(engine->Tasks().IsRunning(id));
  t->StartTask(t->StopsItself());
  Frames(2);
  EXPECT_EQ(t->log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(engine->Tasks().Count(), 0u);
}

}  // namespace
}  // namespace wf
