// Vehicle body: drift angle and direction, visibility cache, grounding, reset, units, box
// measurement, centre of mass.
#include "vehicle/vehicle_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/settings.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/ground_config.h"
#include "vehicle/set_com_rb.h"
#include "vehicle/wheel.h"

namespace wf {
namespace {

// Vehicles here float without gravity, so a velocity or position a test sets stays as set. Tests
// of pure state call FixedUpdate or the collision handlers directly; those that depend on elapsed
// time run frames of 0.02 s.
class VehicleControllerTest : public test::EngineTest {
 protected:
  /// A vehicle root with a rigid body (no gravity) and one box mesh child.
  VehicleController* MakeVehicle(const Vec3& pos = {}, const Quat& rot = Quat::Identity()) {
    // The order matters: the rigid body and the mesh child exist before the controller is added,
    // because the box can be read straight after this returns, with no frame in between.
    Object* root = CreateObject("Car");
    root->transform().SetPositionAndRotation(pos, rot);
    auto* rb = root->AddComponent<RigidBody>();
    rb->SetMass(1000);
    rb->SetUseGravity(false);
    Object* body = CreateObject("Body", root);
    // Half the box height, so the underside sits at the root's origin and the measured centre
    // comes out at y 0.5.
    body->transform().SetLocalPosition({0, 0.5f, 0});
    body->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Box({2, 1, 4}));
    body->AddComponent<MeshRenderer>();
    return root->AddComponent<VehicleController>();
  }
};

// Below 1 m/s the direction is 0 whatever the angle. From 1 m/s up it is 1 while the angle stays
// under 90 degrees to either side, and -1 from exactly 90 onwards.
TEST(VehicleDirection, FollowsSpeedAndDriftAngle) {
  struct Case {
    float speed, angle;
    int expected;
  } cases[] = {{0.99f, 0.0f, 0},   {1.0f, 89.9f, 1},    {1.0f, 90.0f, -1}, {1.0f, -89.9f, 1},
               {1.0f, 180.0f, -1}, {1.0f, -180.0f, -1}, {0.0f, 180.0f, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(VehicleController::DirectionOf(c.speed, c.angle), c.expected) << c.speed << " " << c.angle;
}

TEST_F(VehicleControllerTest, DriftAngleIsSignedAboutUpAndZeroAtRest) {
  struct Case {
    float yaw;
    Vec3 velocity;
    float expected;
  } cases[] = {
      {0, {5, 0, 0}, 90},    // sliding to its right
      {0, {-5, 0, 0}, -90},  // to its left
      {0, {0, 0, 5}, 0},     // straight ahead
      {0, {0, 0, -5}, 180},  // reversing straight back
      {90, {0, 0, 5}, -90},  // nose along +x, moving along +z: to its left
      {0, {0, 0, 0}, 0},     // at rest
  };
  // FixedUpdate is called by hand, so no physics step comes between setting the velocity and
  // measuring it. Yaw 90 with velocity +z shows that the angle runs from the nose to the velocity:
  // the nose points along +x, and the velocity lies 90 degrees to its left, hence -90.
  for (const Case& c : cases) {
    VehicleController* v = MakeVehicle({}, Quat::Euler(0, c.yaw, 0));
    v->RB()->SetVelocity(c.velocity);
    v->FixedUpdate();
    EXPECT_NEAR(std::fabs(v->VelocityAngle()), std::fabs(c.expected), 0.01f) << c.yaw;
    // Straight backwards may come out as +180 or -180, which are the same direction, so for that
    // case only the magnitude above is checked.
    if (std::fabs(c.expected) < 179.0f) {
      EXPECT_NEAR(v->VelocityAngle(), c.expected, 0.01f) << c.yaw;
    }
    EXPECT_NEAR(v->CurrentSpeed(), c.velocity.Magnitude(), 1e-4f);
  }
}

// 10 m/s is 10 × 3.6 = 36 km/h, or about 22.37 mph. The unit changes between the two reads without
// another FixedUpdate, so the conversion has to happen when the speed is asked for, not when it is
// measured.
TEST_F(VehicleControllerTest, SpeedInHourFollowsMeasurementSystem) {
  VehicleController* v = MakeVehicle();
  v->RB()->SetVelocity({0, 0, 10});
  v->FixedUpdate();
  ASSERT_NE(B::GameSettings(), nullptr);
  B::GameSettings()->EnumMeasurementSystem = KM;
  EXPECT_NEAR(v->SpeedInHour(), 36.0f, 1e-3f);
  B::GameSettings()->EnumMeasurementSystem = Mile;
  EXPECT_NEAR(v->SpeedInHour(), 22.369363f, 1e-3f);
}

// The 40 degree yaw tells the car's own axes from the world's: a world-aligned box around this 2 ×
// 4 m body would be about 2 × cos 40 + 4 × sin 40 = 4.1 m wide in x instead of 2. The centre is
// relative to the car too, so the root's position of x 10 must not show up in it.
TEST_F(VehicleControllerTest, MeasuresBoxInOwnAxesAndRestoresRotation) {
  const Quat rot = Quat::Euler(0, 40, 0);
  VehicleController* v = MakeVehicle({10, 0, 5}, rot);
  EXPECT_NEAR(v->Bounds().center.y, 0.5f, 1e-4f);
  EXPECT_NEAR(v->Bounds().center.x, 0.0f, 1e-4f);
  EXPECT_NEAR(v->Bounds().Size().x, 2.0f, 1e-4f);
  EXPECT_NEAR(v->Bounds().Size().z, 4.0f, 1e-4f);
  EXPECT_NEAR(v->Size(), 4.0f, 1e-4f);
  EXPECT_LT(Quat::Angle(v->transform().Rotation(), rot), 0.01f);
  // An empty BaseViews falls back to the first renderer of the vehicle.
  ASSERT_EQ(v->BaseViews.size(), 1u);
  EXPECT_EQ(v->BaseViews[0]->object().Name(), "Body");
}

TEST_F(VehicleControllerTest, VisibilityIsCachedForHalfASecond) {
  Object* cam = CreateObject("Camera");
  cam->transform().SetPosition({0, 2, -10});
  cam->AddComponent<Camera>();
  VehicleController* v = MakeVehicle();
  Frames(1);
  EXPECT_FALSE(v->VehicleIsVisible());  // the first half second of game time answers false
  Frames(30);                           // 0.62 s
  EXPECT_TRUE(v->VehicleIsVisible());
  // Leaves the screen (behind the camera); the cached answer holds for up to 0.5 s.
  v->transform().SetPosition({0, 0, -40});
  Frames(5);
  EXPECT_TRUE(v->VehicleIsVisible());
  // With the 5 frames before, 0.6 s have passed since the move, longer than any cached answer may
  // last, so the visibility must have been worked out anew.
  Frames(25);
  EXPECT_FALSE(v->VehicleIsVisible());
}

// The car starts rolled 180 degrees with a heading of 30. The reset keeps x and the heading, drops
// the roll, lifts the car by 2 m (y 1 to 3) and clears both velocities. Two listeners are added to
// show that each one is called, and just once.
TEST_F(VehicleControllerTest, ResetPutsAFlippedSpinningCarUprightWithItsHeading) {
  VehicleController* v = MakeVehicle({3, 1, 4}, Quat::Euler(0, 30, 180));
  v->RB()->SetAngularVelocity({2, 5, 1});
  v->RB()->SetVelocity({1, -3, 2});
  int calls = 0, calls2 = 0;
  v->ResetVehicleAction.Add([&] { ++calls; });
  v->ResetVehicleAction.Add([&] { ++calls2; });
  v->ResetVehicle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calls2, 1);
  const Transform& t = v->transform();
  EXPECT_NEAR(t.Position().y, 3.0f, 1e-4f);
  EXPECT_NEAR(t.Position().x, 3.0f, 1e-4f);
  EXPECT_LT(Quat::Angle(t.Rotation(), Quat::Euler(0, 30, 0)), 0.05f);
  EXPECT_NEAR(v->RB()->Velocity().Magnitude(), 0.0f, 1e-5f);
  EXPECT_NEAR(v->RB()->AngularVelocity().Magnitude(), 0.0f, 1e-5f);
}

TEST_F(VehicleControllerTest, GroundedOnlyThroughLivingWheels) {
  VehicleController* bare = MakeVehicle();
  EXPECT_FALSE(bare->VehicleIsGrounded());  // no wheels

  // A car standing on a floor, with a game controller so its wheels switch on.
  CreateObject("GC")->AddComponent<GameController>()->isGame = false;
  // The floor is 1 m thick and centred at -0.5, so its top lies at y 0.
  Object* floor = CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({50, 1, 50});
  Object* root = CreateObject("Car2");
  root->transform().SetPosition({0, 0.5f, 0});
  root->AddComponent<RigidBody>()->SetMass(800);
  root->AddComponent<BoxCollider>()->SetSize({1.6f, 0.4f, 3.6f});
  auto* v = root->AddComponent<VehicleController>();
  const Vec3 corners[] = {{-0.7f, 0, 1.2f}, {0.7f, 0, 1.2f}, {-0.7f, 0, -1.2f}, {0.7f, 0, -1.2f}};
  for (const Vec3& c : corners) {
    Object* w = CreateObject("Wheel", root);
    w->transform().SetLocalPosition(c);
    w->AddComponent<PhysicsWheel>();
    // The wheels are created after the controller, so the test enters them in its list itself.
    v->Wheels.emplace_back(w->AddComponent<Wheel>());
  }
  Frames(150);
  EXPECT_TRUE(v->VehicleIsGrounded());
  // No frame runs after this, so the car still stands where it stood; the answer can change only
  // because killed wheels no longer count.
  for (auto& w : v->Wheels) w->Kill();
  EXPECT_FALSE(v->VehicleIsGrounded());
}

// The handlers are called directly, without a real contact. One enter and two stays give different
// counts, so an event raised on the wrong list would show.
TEST_F(VehicleControllerTest, CollisionListsRaiseWithVehicleAndContact) {
  VehicleController* v = MakeVehicle();
  Collision contact;
  contact.relativeVelocity = {0, 0, -7};
  int begin = 0, stay = 0;
  v->CollisionAction.Add([&](VehicleController* who, const Collision& c) {
    EXPECT_EQ(who, v);
    EXPECT_EQ(c.relativeVelocity.z, -7.0f);
    ++begin;
  });
  v->CollisionStayAction.Add([&](VehicleController*, const Collision&) { ++stay; });
  v->OnCollisionEnter(contact);
  v->OnCollisionStay(contact);
  v->OnCollisionStay(contact);
  EXPECT_EQ(begin, 1);
  EXPECT_EQ(stay, 2);
}

TEST_F(VehicleControllerTest, ControlSourceComponentCountsAsGoneOnceDestroyed) {
  // The controls are a component and an interface at once. They have to be on the object before
  // the controller is added, as it looks for its control source when it is created.
  struct Pedals : Component, ICarControl {
    float Acceleration() const override { return 1; }
    float BrakeReverse() const override { return 0; }
    float Horizontal() const override { return 0; }
    bool HandBrake() const override { return false; }
  };
  Object* root = CreateObject("Car");
  root->AddComponent<RigidBody>();
  Pedals* pedals = root->AddComponent<Pedals>();
  auto* v = root->AddComponent<VehicleController>();
  EXPECT_EQ(v->CarControl(), pedals);  // taken from the same object at creation
  Destroy(pedals);
  // The frame lets the destruction go through. From then on the controller must answer null rather
  // than hand out a pointer to the destroyed component.
  Frames(1);
  EXPECT_EQ(v->CarControl(), nullptr);
}

TEST_F(VehicleControllerTest, SetComRbSetsCentreOrRemovesItself) {
  Object* a = CreateObject("Crate");
  auto* rb = a->AddComponent<RigidBody>();
  a->AddComponent<SetCOMRB>()->ComPos = {0, -0.3f, 0.2f};
  Object* b = CreateObject("Sign");
  b->AddComponent<SetCOMRB>();
  // The capture has to be in place before the frames run, since the error is logged during them.
  // The crate has a body and must stay silent; the sign has none, so its component logs and
  // removes itself.
  LogCapture logs;
  Frames(2);
  EXPECT_NEAR(rb->CenterOfMass().y, -0.3f, 1e-5f);
  EXPECT_NEAR(rb->CenterOfMass().z, 0.2f, 1e-5f);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "[Sign.SetCOMRB] Without Rigidbody"));
  EXPECT_EQ(b->GetComponent<SetCOMRB>(), nullptr);
  EXPECT_FALSE(logs.Contains(LogLevel::Error, "[Crate.SetCOMRB]"));
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

/// The physics test scene: a four-wheeled body on an asphalt road over a two-layer terrain.
class PhysicsTestScene : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Scene* s = engine->Scenes().LoadSceneFile("scenes/physics_test.json");
    ASSERT_NE(s, nullptr);
    // The body is found by name among the root objects only, so it must not be nested under
    // another object in the scene file.
    for (Object* root : s->Roots())
      if (root->Name() == "TestBody") body = root->GetComponent<VehicleController>();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Wheels.size(), 4u);
  }
  std::string SurfaceUnder(const Wheel& w) const {
    // A wheel may have no ground config; the placeholder text then makes the comparison fail
    // readably instead of dereferencing null.
    const GroundConfig* g = w.CurrentGroundConfig();
    return g ? g->Caption : "(none)";
  }
  // Clears both velocities as well, so that motion from the previous spot doesn't carry over to
  // the next.
  void Place(const Vec3& p) {
    body->transform().SetPositionAndRotation(p, Quat::Identity());
    body->RB()->SetVelocity({});
    body->RB()->SetAngularVelocity({});
  }
  VehicleController* body = nullptr;
};

TEST_F(PhysicsTestScene, BodySettlesOnItsWheelsThenDrivesOnWheelTorque) {
  EXPECT_GT(body->Size(), 4.0f);  // measured from the generated meshes
  Frames(150);
  EXPECT_LT(body->CurrentSpeed(), 0.05f);
  EXPECT_TRUE(body->VehicleIsGrounded());
  for (const auto& w : body->Wheels) {
    EXPECT_TRUE(w->IsGrounded()) << w->object().Name();
    EXPECT_EQ(SurfaceUnder(*w), "Asphalt") << w->object().Name();
  }
  const float restY = body->transform().Position().y;
  EXPECT_GT(restY, -0.2f);
  EXPECT_LT(restY, 0.4f);

  const float z0 = body->transform().Position().z;
  for (int i = 0; i < 150; ++i) {
    // Torque is offered to all four wheels before each frame, but a wheel that isn't driven
    // ignores it: the check at the end finds wheel 0 still at zero torque while wheel 2 turns.
    for (const auto& w : body->Wheels) w->SetMotorTorque(500);  // the rear wheels drive
    Frames(1);
  }
  EXPECT_GT(body->CurrentSpeed(), 3.0f);
  EXPECT_EQ(body->VehicleDirection(), 1);
  EXPECT_LT(std::fabs(body->VelocityAngle()), 5.0f);
  EXPECT_GT(body->transform().Position().z - z0, 5.0f);
  EXPECT_GT(body->Wheels[2]->RPM(), 0.0f);
  EXPECT_EQ(body->Wheels[0]->GetComponent<PhysicsWheel>()->MotorTorque(), 0.0f);  // not a drive wheel
}

TEST_F(PhysicsTestScene, TerrainSurfaceFollowsTheDominantLayer) {
  struct Case {
    float x;
    const char* surface;
    float stiffness;
  } cases[] = {{-30, "Grass", 0.7f}, {30, "Dirt", 0.8f}};
  for (const Case& c : cases) {
    Place({c.x, 0.3f, 0});
    // 1.2 s for the body to drop from 0.3 m and for its wheels to pick up the surface there.
    Frames(60);
    for (const auto& w : body->Wheels) {
      ASSERT_TRUE(w->IsGrounded());
      EXPECT_EQ(SurfaceUnder(*w), c.surface) << c.x;
      // The surface's stiffness must reach the physics wheel itself, not just the caption: 0.7 on
      // grass, 0.8 on dirt.
      EXPECT_FLOAT_EQ(w->GetComponent<PhysicsWheel>()->forwardFriction.stiffness, c.stiffness);
    }
  }
}

}  // namespace
}  // namespace wf
