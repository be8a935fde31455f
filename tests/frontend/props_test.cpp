// Scene props: the shuttling body and the spinners.
#include <gtest/gtest.h>

#include "frontend/gr_cam_rotate.h"
#include "frontend/move_rb.h"
#include "frontend/rotate.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "support/test_engine.h"

namespace wf {
namespace {

// Builds each prop in code, lets it move and compares where it ends up. MakeShuttle gives a
// kinematic platform with both ends set; a test then either steps it by hand through FixedUpdate,
// where the number of steps matters, or lets Frames run the engine. The spinner test puts one
// component on each of four objects and reads how far each has turned after the same second.
class PropsTest : public test::EngineTest {
 protected:
  MoveRB* MakeShuttle(const Vec3& start, const Vec3& end, Object* parent = nullptr) {
    Object* o = CreateObject("Platform", parent);
    // The ends are given in the parent's space, so the platform is placed at the world image of
    // its start: under a parent at x = 100, a start of {0, 0, 0} becomes {100, 0, 0}.
    o->transform().SetPosition(parent ? parent->transform().TransformPoint(start) : start);
    auto* rb = o->AddComponent<RigidBody>();
    rb->SetKinematic(true);
    o->AddComponent<BoxCollider>();
    auto* m = o->AddComponent<MoveRB>();
    m->StartPosition = start;
    m->EndPosition = end;
    return m;
  }
};

TEST_F(PropsTest, ShuttleArrivesAfterFiftyStepsAndTurnsOnTheNext) {
  // A step length exact in binary (32 m/s × 1/64 s = 0.5 m), so arrival is exact too.
  engine->GetTime().SetFixedDeltaTime(1.0f / 64.0f);
  MoveRB* m = MakeShuttle({0, 0, 0}, {25, 0, 0});
  m->Speed = 32;
  // Starts are run directly and not through Frames, so the loop below sets the step count: 50 ×
  // 0.5 m = 25 m.
  engine->RunPendingStarts();
  for (int i = 0; i < 50; ++i) m->FixedUpdate();
  EXPECT_EQ(m->RB()->Position().x, 25.0f);
  EXPECT_EQ(m->TargetPosition(), m->GlobalEndPosition());
  m->FixedUpdate();  // the 51st step turns round and moves back
  EXPECT_EQ(m->TargetPosition(), m->GlobalStartPosition());
  EXPECT_EQ(m->RB()->Position().x, 24.5f);
}

TEST_F(PropsTest, ShuttleWithEqualEndsStaysAndParentSpaceIsConverted) {
  MoveRB* still = MakeShuttle({3, 1, 2}, {3, 1, 2});
  Object* parent = CreateObject("Rail");
  parent->transform().SetPosition({100, 0, 0});
  MoveRB* child = MakeShuttle({0, 0, 0}, {0, 0, 4}, parent);
  Frames(20);
  const Vec3 p = still->RB()->Position();
  EXPECT_NEAR((p - Vec3{3, 1, 2}).Magnitude(), 0.0f, 1e-4f);
  EXPECT_EQ(child->GlobalEndPosition(), (Vec3{100, 0, 4}));
  EXPECT_NEAR(child->RB()->Position().x, 100.0f, 1e-3f);
}

TEST_F(PropsTest, SpinnersTurnAsAuthored) {
  Object* a = CreateObject("Cancel");
  auto* r = a->AddComponent<Rotate>();
  r->speed = 90;
  r->ForwardY = r->ReverseY = true;
  Object* b = CreateObject("Turntable");
  b->AddComponent<GRCamRotate>();
  Object* c = CreateObject("Sign");
  c->AddComponent<rotate>()->axis = {0, 45, 0};
  Object* d = CreateObject("Fan");
  auto* fan = d->AddComponent<Rotate>();
  fan->speed = 30;
  fan->ForwardZ = true;

  Frames(30, 1.0f / 30.0f);  // one second at 30 frames per second
  // Equal turns forward and back about Y cancel, so 90 degrees a second leaves no rotation.
  EXPECT_LT(Quat::Angle(a->transform().Rotation(), Quat::Identity()), 0.01f);
  EXPECT_NEAR(Quat::Angle(b->transform().Rotation(), Quat::Identity()), 9.0f, 0.01f);
  EXPECT_NEAR(Quat::Angle(c->transform().Rotation(), Quat::Identity()), 45.0f, 0.05f);
  EXPECT_NEAR(d->transform().EulerAngles().z, 30.0f, 0.05f);
}

}  // namespace
}  // namespace wf
