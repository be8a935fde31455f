// Wheel: commands to the physics wheel, slip smoothing and normalising, temperature, surface
// stiffness, visual wobble, death and set-up failures. Contacts are injected into the physics
// wheel's state and the wheel's step is run directly, so every figure is exact.
#include "vehicle/wheel.h"

#include <gtest/gtest.h>

#include "platform/geometry/mesh_generators.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/ground_detection.h"
#include "vehicle/object_ground_entity.h"
#include "vehicle/vehicle_controller.h"

namespace wf {
namespace {

class VehicleWheelTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateObject("GC")->AddComponent<GameController>()->isGame = false;
    registry = CreateObject("Grounds")->AddComponent<GroundDetection>();
    registry->DefaultGroundConfig.WheelStiffness = 0.6f;
    Object* root = CreateObject("Car");
    root->AddComponent<RigidBody>()->SetMass(1000);
    vehicle = root->AddComponent<VehicleController>();
    Object* w = CreateObject("Wheel", root);
    pw = w->AddComponent<PhysicsWheel>();
    pw->forwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    pw->sidewaysFriction = {0.4f, 1.0f, 0.8f, 0.75f, 1.0f};
    Object* view = CreateObject("View", w);
    for (const char* name : {"Tyre", "Rim"}) CreateObject(name, view);
    ground = CreateObject("Road");
    ground->AddComponent<BoxCollider>();
    road = ground->AddComponent<ObjectGroundEntity>();
    road->GroundConfig.WheelStiffness = 1.3f;
    wheel = w->AddComponent<Wheel>();
    wheel->WheelView = view;
    vehicle->Wheels.emplace_back(wheel);
  }

  /// One physics step of the wheel with the given contact (or none).
  void Step(bool grounded, float forwardSlip = 0, float sidewaysSlip = 0, Collider* on = nullptr) {
    WheelHit hit;
    hit.point = {1, 0, 2};
    hit.forwardSlip = forwardSlip;
    hit.sidewaysSlip = sidewaysSlip;
    hit.collider = on ? on : ground->GetComponent<Collider>();
    pw->SetState(grounded, hit, 0.5f, 0, 0);
    wheel->FixedUpdate();
  }

  GroundDetection* registry = nullptr;
  VehicleController* vehicle = nullptr;
  PhysicsWheel* pw = nullptr;
  Wheel* wheel = nullptr;
  Object* ground = nullptr;
  ObjectGroundEntity* road = nullptr;
};

TEST_F(VehicleWheelTest, SmoothedSlipApproachesContactSlipGeometrically) {
  const float s = 0.4f;
  const float expected[] = {s / 2, 3 * s / 4, 7 * s / 8};
  for (float e : expected) {
    Step(true, -s, s);  // the sign of the contact slip does not matter
    EXPECT_NEAR(wheel->CurrentForwardSlip(), e, 1e-6f);
    EXPECT_NEAR(wheel->CurrentSidewaysSlip(), e, 1e-6f);
  }
  EXPECT_EQ(wheel->HitPoint(), (Vec3{1, 0, 2}));
}

TEST_F(VehicleWheelTest, NormalisedSlipMeasuresSidewaysFromTheAsymptote) {
  // One step from 0 with contact slip 1.2 gives smoothed slips of 0.6.
  Step(true, 1.2f, 1.2f);
  ASSERT_NEAR(wheel->CurrentForwardSlip(), 0.6f, 1e-6f);
  EXPECT_NEAR(wheel->SlipNormalized(), 0.5f, 1e-5f);  // forward 0.5, sideways 0
  EXPECT_FALSE(wheel->HasForwardSlip());
  // Well past the asymptote on the side only: sideways share 1.
  for (int i = 0; i < 30; ++i) Step(true, 0.0f, 2.0f);
  EXPECT_NEAR(wheel->SlipNormalized(), 1.0f, 1e-5f);
  EXPECT_TRUE(wheel->HasSideSlip());
  EXPECT_NEAR(wheel->CurrentMaxSlip(), wheel->CurrentSidewaysSlip(), 0);
}

TEST_F(VehicleWheelTest, StepInTheAirClearsSlipAndFallsBackToDefaultSurface) {
  for (int i = 0; i < 20; ++i) Step(true, 3.0f, 3.0f);
  EXPECT_EQ(wheel->CurrentGroundConfig(), &road->GroundConfig);
  const float hot = wheel->WheelTemperature();
  Step(false);
  EXPECT_EQ(wheel->CurrentForwardSlip(), 0.0f);
  EXPECT_EQ(wheel->CurrentSidewaysSlip(), 0.0f);
  EXPECT_EQ(wheel->SlipNormalized(), 0.0f);
  EXPECT_EQ(wheel->CurrentGroundConfig(), &registry->DefaultGroundConfig);
  EXPECT_LT(wheel->WheelTemperature(), hot);
}

TEST_F(VehicleWheelTest, TemperatureTakesTenSecondsEachWayAndResetKeepsIt) {
  const float dt = engine->GetTime().FixedDeltaTime();
  ASSERT_FLOAT_EQ(dt, 0.02f);
  for (int i = 0; i < 499; ++i) Step(true, 3.0f, 0.0f);
  EXPECT_LT(wheel->WheelTemperature(), 1.0f);
  Step(true, 3.0f, 0.0f);
  EXPECT_NEAR(wheel->WheelTemperature(), 1.0f, 1e-4f);
  vehicle->ResetVehicle();
  EXPECT_NEAR(wheel->WheelTemperature(), 1.0f, 1e-4f);
  EXPECT_EQ(wheel->CurrentForwardSlip(), 0.0f);
  EXPECT_EQ(wheel->CurrentGroundConfig(), &registry->DefaultGroundConfig);
  for (int i = 0; i < 500; ++i) Step(true, 0.0f, 0.0f);
  EXPECT_NEAR(wheel->WheelTemperature(), 0.0f, 1e-4f);
}

TEST_F(VehicleWheelTest, SurfaceChangeRewritesStiffnessAndSameSurfaceWritesNothing) {
  Step(true);
  EXPECT_FLOAT_EQ(pw->forwardFriction.stiffness, 1.3f);
  EXPECT_FLOAT_EQ(pw->sidewaysFriction.stiffness, 1.3f);
  EXPECT_FLOAT_EQ(pw->forwardFriction.extremumSlip, 0.4f);  // other curve values untouched
  // Same record again: nothing is written (a value set in between survives).
  pw->forwardFriction.stiffness = 5.0f;
  Step(true);
  EXPECT_FLOAT_EQ(pw->forwardFriction.stiffness, 5.0f);
  // A different record with the same stiffness still rewrites it.
  Object* other = CreateObject("Road2");
  auto* col = other->AddComponent<BoxCollider>();
  other->AddComponent<ObjectGroundEntity>()->GroundConfig.WheelStiffness = 1.3f;
  Step(true, 0, 0, col);
  EXPECT_FLOAT_EQ(pw->forwardFriction.stiffness, 1.3f);
  // A surface whose component is destroyed no longer counts.
  Destroy(other);
  Frames(1);
  EXPECT_EQ(wheel->CurrentGroundConfig(), nullptr);
}

TEST_F(VehicleWheelTest, CommandsFollowTheWheelsRole) {
  wheel->MaxBrakeTorque = 1000;
  // Steering share.
  wheel->SteerPercent = -0.5f;
  wheel->SetSteerAngle(20);
  EXPECT_FLOAT_EQ(pw->SteerAngle(), -10.0f);
  wheel->SteerPercent = 0.0f;
  wheel->SetSteerAngle(30);
  EXPECT_FLOAT_EQ(pw->SteerAngle(), -10.0f);  // not a steering wheel: unchanged
  // Motor torque only on a drive wheel, unless forced.
  wheel->SetMotorTorque(200);
  EXPECT_EQ(pw->MotorTorque(), 0.0f);
  wheel->SetMotorTorque(200, true);
  EXPECT_EQ(pw->MotorTorque(), 200.0f);
  wheel->DriveWheel = true;
  wheel->SetMotorTorque(150);
  EXPECT_EQ(pw->MotorTorque(), 150.0f);
  // Brakes: the pedal scales, the hand brake overwrites.
  wheel->SetBrakeTorque(0.25f);
  EXPECT_FLOAT_EQ(pw->BrakeTorque(), 250.0f);
  wheel->SetBrakeTorque(1.0f);
  wheel->SetHandBrake(true);
  EXPECT_EQ(pw->BrakeTorque(), 0.0f);  // not a hand-brake wheel
  wheel->HandBrakeWheel = true;
  wheel->SetHandBrake(true);
  EXPECT_EQ(pw->BrakeTorque(), 1000.0f);
  wheel->SetHandBrake(false);
  EXPECT_EQ(pw->BrakeTorque(), 0.0f);
}

TEST_F(VehicleWheelTest, DamageWobblesViewChildrenAndDeathDropsTheWheel) {
  // The visual children are gathered at creation: make a wheel whose view exists by then.
  Object* w = CreateObject("Wheel2", &vehicle->object());
  w->SetActive(false);
  auto* pw2 = w->AddComponent<PhysicsWheel>();
  pw2->mass = 23;
  Object* view = CreateObject("View2", w);
  Object* tyre = CreateObject("Tyre", view);
  CreateObject("Rim", view);
  auto* mc = view->AddComponent<MeshCollider>();
  mc->SetEnabled(false);
  auto* wh = w->AddComponent<Wheel>();
  wh->WheelView = view;
  w->SetActive(true);
  ASSERT_EQ(wh->ViewChilds().size(), 2u);
  EXPECT_FLOAT_EQ(wh->InitHealth(), 100.0f);

  wh->SetDamage(50);
  EXPECT_NEAR(tyre->transform().LocalEulerAngles().y, 2.5f, 1e-3f);
  wh->SetDamage(-5);  // clamped to 0: no turn
  EXPECT_NEAR(tyre->transform().LocalEulerAngles().y, 2.5f, 1e-3f);
  wh->SetDamage(50);  // kills it
  EXPECT_NEAR(tyre->transform().LocalEulerAngles().y, 5.0f, 1e-3f);

  EXPECT_TRUE(wh->IsDead());
  EXPECT_FALSE(wh->IsGrounded());
  EXPECT_FALSE(wh->Enabled());
  EXPECT_FALSE(pw2->Enabled());
  EXPECT_EQ(w->transform().Parent(), nullptr);
  EXPECT_TRUE(mc->Enabled());
  RigidBody* body = w->GetComponent<RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->Mass(), 23.0f);
  EXPECT_EQ(wh->CurrentForwardSlip(), 0.0f);

  wh->SetDamage(50);  // dead: the wobble still accumulates
  EXPECT_NEAR(tyre->transform().LocalEulerAngles().y, 7.5f, 1e-3f);
}

TEST_F(VehicleWheelTest, LooseWheelWithoutAuthoredColliderLandsOnTheRoad) {
  // A dead wheel leaves the car as a body of its own. With no collider authored under its view
  // it takes the hull of the tyre it draws (or, drawing nothing, a ball of its radius) and
  // comes to rest on the road rather than falling through it.
  Object* floor = CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({50, 1, 50});
  meshgen::WheelDef tyreDef;
  tyreDef.radius = 0.32f;
  tyreDef.width = 0.2f;
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "tyre drawn" : "nothing drawn");
    Object* w = CreateObject(drawn ? "DrawnWheel" : "BareWheel", &vehicle->object());
    w->transform().SetPosition({drawn ? -3.0f : 3.0f, 1.0f, 0});
    w->SetActive(false);
    auto* pw2 = w->AddComponent<PhysicsWheel>();
    pw2->radius = 0.32f;
    Object* view = CreateObject("View", w);
    Object* tyre = CreateObject("Tyre", view);
    if (drawn) tyre->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Wheel(tyreDef));
    auto* wh = w->AddComponent<Wheel>();
    wh->WheelView = view;
    w->SetActive(true);
    wh->SetDamage(wh->InitHealth());
    ASSERT_TRUE(wh->IsDead());

    if (drawn) {
      auto* mc = tyre->GetComponent<MeshCollider>();
      ASSERT_NE(mc, nullptr);
      EXPECT_TRUE(mc->Enabled());
      EXPECT_TRUE(mc->Convex());
      EXPECT_EQ(mc->SharedMesh().get(), tyre->GetComponent<MeshFilter>()->SharedMesh().get());
    } else {
      auto* ball = view->GetComponent<SphereCollider>();
      ASSERT_NE(ball, nullptr);
      EXPECT_FLOAT_EQ(ball->Radius(), 0.32f);
    }
    Frames(100);  // two seconds: it has landed
    const float y = w->transform().Position().y;
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 0.5f);
  }
}

TEST_F(VehicleWheelTest, SetUpFailures) {
  LogCapture logs;
  Object* loose = CreateObject("Loose");
  loose->AddComponent<PhysicsWheel>();
  loose->AddComponent<Wheel>();
  Frames(1);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "[Wheel] Parents without CarController"));
  EXPECT_EQ(loose->GetComponent<Wheel>(), nullptr);
}

class WheelOutsideLevelTest : public test::EngineTest {};

TEST_F(WheelOutsideLevelTest, StaysPassiveWithoutGameController) {
  Object* root = CreateObject("ShowroomCar");
  root->AddComponent<RigidBody>();
  root->AddComponent<VehicleController>();
  Object* w = CreateObject("Wheel", root);
  auto* pw = w->AddComponent<PhysicsWheel>();
  Wheel* wheel = w->AddComponent<Wheel>();
  EXPECT_FALSE(wheel->Enabled());
  EXPECT_TRUE(pw->Enabled());
}

}  // namespace
}  // namespace wf
