// The component lifecycle: order of hooks, activation, deferred destruction and liveness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "support/test_engine.h"

namespace wf {
namespace {

// Advances a small engine step by step and compares the exact sequence of component hooks after
// each step. Recorder writes every hook it receives through g_log, which points at the fixture's
// own vector between SetUp and TearDown. Take empties that vector, so a comparison covers just
// what happened since the previous Take, and a hook that runs too early, too late or twice shows
// up as a difference. The tests without a Recorder check liveness through Ref, component lookup
// and parenting directly.
std::vector<std::string>* g_log = nullptr;

class Recorder : public Component {
 public:
  std::string tag = "R";
  void VisitFields(FieldVisitor& f) override { f("tag", tag); }
  void Note(const char* what) {
    // Hooks that run while no fixture has set g_log are dropped rather than written through a null
    // pointer.
    if (g_log) g_log->push_back(tag + ":" + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

class Quiet : public Component {};

class LifecycleTest : public test::EngineTest {
 protected:
  test::EngineSetup Setup() const override { return {false, false, "", 0.0f}; }
  void SetUp() override {
    EngineTest::SetUp();
    g_log = &log;
  }
  void TearDown() override {
    // The base goes first, so hooks that run while it tears down still find a live vector. The
    // pointer is cleared afterwards because the vector dies with the fixture.
    EngineTest::TearDown();
    g_log = nullptr;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping empties the log in place, so g_log keeps pointing at the same vector.
    out.swap(log);
    return out;
  }
  std::vector<std::string> log;
};

using Strings = std::vector<std::string>;

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
  Object* o = CreateObject("A");
  o->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (Strings{"R:Awake", "R:OnEnable"}));
  engine->RunFrame(0.02f);  // exactly one fixed step
  EXPECT_EQ(Take(), (Strings{"R:Start", "R:FixedUpdate", "R:Update", "R:LateUpdate"}));
  Destroy(o);
  EXPECT_TRUE(Take().empty()) << "destruction waits for the end of the frame";
  engine->RunFrame(0.0f);  // no fixed step in a zero-length frame
  // An object waiting for destruction still gets its Update and LateUpdate in that last frame.
  // Start is not repeated, and OnDisable comes before OnDestroy.
  EXPECT_EQ(Take(), (Strings{"R:Update", "R:LateUpdate", "R:OnDisable", "R:OnDestroy"}));
}

TEST_F(LifecycleTest, FixedStepsFollowGameTime) {
  CreateObject("A")->AddComponent<Recorder>();
  Take();
  engine->RunFrame(0.05f);  // 2 fixed steps of 0.02, 0.01 carried over
  const Strings got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "R:FixedUpdate"), 2);
  engine->RunFrame(0.01f);  // carried-over time makes a third
  const Strings next = Take();
  EXPECT_EQ(std::count(next.begin(), next.end(), "R:FixedUpdate"), 1);
  // At time scale 0 a frame of 0.1 s, otherwise worth five steps of 0.02, adds no game time and so
  // no fixed step.
  engine->GetTime().SetTimeScale(0.0f);
  engine->RunFrame(0.1f);
  const Strings paused = Take();
  EXPECT_EQ(std::count(paused.begin(), paused.end(), "R:FixedUpdate"), 0);
}

TEST_F(LifecycleTest, InactiveObjectsGetNoFrameCallsAndAwakeWaits) {
  Object* parent = CreateObject("P");
  parent->SetActive(false);
  Object* child = CreateObject("C", parent);
  child->AddComponent<Recorder>();
  EXPECT_TRUE(Take().empty()) << "Awake waits until the object is active in the hierarchy";
  Frames(2);
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Strings{"R:Awake", "R:OnEnable"}));
  engine->RunFrame(0.0f);
  EXPECT_EQ(Take(), (Strings{"R:Start", "R:Update", "R:LateUpdate"}));
  parent->SetActive(false);
  EXPECT_EQ(Take(), (Strings{"R:OnDisable"}));
  // Switching the parent off leaves the child's own flag set, which is why switching the parent on
  // again is enough to bring the child back.
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotStart) {
  Object* o = CreateObject("A");
  // On an active object AddComponent would run Awake and OnEnable at once. Adding the component
  // while the object is inactive leaves room to disable it first.
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>();
  r->SetEnabled(false);
  o->SetActive(true);
  EXPECT_EQ(Take(), (Strings{"R:Awake"}));
  Frames(1);
  EXPECT_TRUE(Take().empty());
  r->SetEnabled(true);
  Frames(1);
  // Awake already ran when the object became active, so enabling brings only OnEnable, and Start
  // follows in the next frame.
  EXPECT_EQ(Take(), (Strings{"R:OnEnable", "R:Start", "R:FixedUpdate", "R:Update", "R:LateUpdate"}));
}

TEST_F(LifecycleTest, RefsTestLivenessAfterDestruction) {
  Object* o = CreateObject("A");
  auto* q = o->AddComponent<Quiet>();
  Ref<Object> ro(o);
  Ref<Quiet> rq(q);
  // A copied Ref tests liveness for itself: it must turn false along with the one it came from.
  Ref<Quiet> copy = rq;
  Destroy(q);
  EXPECT_TRUE(rq) << "alive until the end of the frame";
  EXPECT_TRUE(q->IsDestroying());
  Frames(1);
  EXPECT_FALSE(rq);
  EXPECT_FALSE(copy);
  EXPECT_EQ(rq.Get(), nullptr);
  EXPECT_TRUE(ro);
  EXPECT_EQ(o->GetComponent<Quiet>(), nullptr);
  Destroy(o);
  Destroy(o);  // twice is harmless
  Frames(1);
  EXPECT_FALSE(ro);
}

TEST_F(LifecycleTest, DestroyingParentDestroysSubtreeAndDelayedDestroyWaits) {
  Object* a = CreateObject("A");
  Object* b = CreateObject("B", a);
  Object* c = CreateObject("C", b);
  // The raw pointers dangle once the subtree is gone, so the checks after the frame go through
  // Refs.
  Ref<Object> rb(b), rc(c);
  Object* later = CreateObject("Later");
  Ref<Object> rl(later);
  Destroy(later, 0.1f);
  Destroy(a);
  Frames(1);
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rc);
  EXPECT_TRUE(rl);
  Frames(5);  // 0.12 s
  EXPECT_FALSE(rl);
}

TEST_F(LifecycleTest, ComponentsCreatedDuringUpdateStartNextFrame) {
  struct Spawner : Component {
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      Object* o = CreateObject("Spawned");
      // Held inactive until the tag is set; otherwise Awake and OnEnable would be logged as "R"
      // instead of "S".
      o->SetActive(false);
      o->AddComponent<Recorder>()->tag = "S";
      o->SetActive(true);
    }
  };
  CreateObject("A")->AddComponent<Spawner>();
  engine->RunFrame(0.0f);
  // The new component wakes within the spawning Update, yet it gets neither Start nor LateUpdate
  // in that same frame.
  EXPECT_EQ(Take(), (Strings{"S:Awake", "S:OnEnable"}));
  engine->RunFrame(0.0f);
  EXPECT_EQ(Take(), (Strings{"S:Start", "S:Update", "S:LateUpdate"}));
}

TEST_F(LifecycleTest, LookupOnObjectAncestorsAndDescendants) {
  Object* root = CreateObject("Root");
  Object* mid = CreateObject("Mid", root);
  Object* leaf = CreateObject("Leaf", mid);
  auto* top = root->AddComponent<Quiet>();
  auto* deep = leaf->AddComponent<Quiet>();
  EXPECT_EQ(leaf->GetComponentInParent<Quiet>(), deep) << "the object itself comes first";
  EXPECT_EQ(mid->GetComponentInParent<Quiet>(), top);
  EXPECT_EQ(mid->GetComponentInChildren<Quiet>(), deep);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>().size(), 2u);
  // This makes the leaf inactive in the hierarchy too, so only the root's own Quiet is left for
  // lookups that skip inactive objects.
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>(true).size(), 2u);
  EXPECT_EQ(leaf->GetComponentInParent<Quiet>(), top) << "inactive objects on the way are skipped";
  EXPECT_EQ(leaf->GetComponentInParent<Quiet>(true), deep);
  leaf->SetTag("Respawn");
  EXPECT_EQ(FindWithTag("Respawn"), nullptr) << "inactive objects are not found by tag";
  mid->SetActive(true);
  EXPECT_EQ(FindWithTag("Respawn"), leaf);
  EXPECT_EQ(FindObjectsOfType<Quiet>().size(), 2u);
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPose) {
  Object* a = CreateObject("A");
  a->transform().SetPosition({10, 0, 0});
  a->transform().SetRotation(Quat::Euler(0, 90, 0));
  Object* b = CreateObject("B");
  b->transform().SetPosition({10, 0, 5});
  ASSERT_TRUE(b->transform().SetParent(&a->transform()));
  EXPECT_NEAR(b->transform().Position().z, 5.0f, 1e-5f);
  EXPECT_NEAR(b->transform().Position().x, 10.0f, 1e-5f);
  // Forward of A points to world +x, so B at world +5 z is A's local -x.
  EXPECT_NEAR(b->transform().LocalPosition().x, -5.0f, 1e-5f);
  EXPECT_FALSE(a->transform().SetParent(&b->transform())) << "a parent inside its own subtree is refused";
  // B left the list of roots when it was parented to A, and the refused call changed nothing.
  EXPECT_EQ(a->GetScene().Roots().size(), 1u);
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

// A type of its own, so it can be registered under another name with another execution order while
// logging just like Recorder.
class Early : public Recorder {};

TEST_F(LifecycleTest, LowerExecutionOrderWakesFirstWhenBuiltTogether) {
  engine->Types().Component<Recorder>("Recorder");
  engine->Types().Component<Early>("Early", -100);
  test::TempDir dir;
  const std::string path = dir.Write("s.json", R"({"objects": [
      {"name": "Car", "components": [{"type": "Recorder", "tag": "car"}],
       "children": [{"name": "Wheel", "components": [{"type": "Recorder", "tag": "wheel"}]}]},
      {"name": "Controller", "components": [{"type": "Early", "tag": "controller"}]}]})");
  ASSERT_NE(engine->Scenes().LoadSceneFile(path), nullptr);
  // The controller stands last in the file but its order of -100 puts it first. Car and wheel
  // share one order and wake parent first. Each component gets Awake and OnEnable as a pair before
  // the next one wakes.
  EXPECT_EQ(Take(), (Strings{"controller:Awake", "controller:OnEnable", "car:Awake", "car:OnEnable",
                             "wheel:Awake", "wheel:OnEnable"}));
}

}  // namespace
}  // namespace wf
