#include "camera/camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "camera/player_fixture.h"
#include "input/user_input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/store/prefs_store.h"
#include "session/player_controller.h"

namespace wf::test {
namespace {

// The shipped desktop rig's first preset (chase): small and large camera poses.
const Vec3 kChaseSmall{0, 1.6f, -5.5f};
const Vec3 kChaseLarge{0, 5.5f, -21.0f};

float Yaw(const Quat& q) {
  const Vec3 f = q * Vec3::Forward();
  return std::atan2(f.x, f.z) * kRad2Deg;
}

TEST(CameraPresetTest, PoseFollowsVehicleSizeBetweenTheMarkers) {
  CameraPreset p;
  p.MinLocalPosition = {0, 2, -6};
  p.MaxLocalPosition = {0, 10, -30};
  p.MinLocalRotation = Quat::Euler(10, 0, 0);
  p.MaxLocalRotation = Quat::Euler(20, 0, 0);
  struct Case {
    float size;
    float t;
  };
  for (const Case c : {Case{0, 0}, Case{5, 0}, Case{22.5f, 0.5f}, Case{40, 1}, Case{100, 1}}) {
    SCOPED_TRACE(c.size);
    EXPECT_NEAR(
        Vec3::Distance(p.GetLocalPosition(c.size), Vec3::Lerp(p.MinLocalPosition, p.MaxLocalPosition, c.t)),
        0.0f, 1e-5f);
    EXPECT_NEAR(Quat::Angle(p.GetLocalRotation(c.size), Quat::Euler(10 + 10 * c.t, 0, 0)), 0.0f, 0.05f);
  }
}

class FollowCameraTest : public PlayerTest {
 protected:
  /// A car of the given size with a box body around its origin, and the shipped desktop rig
  /// bound to it, after the rig's first frames.
  void Build(float size, const Vec3& position = {}, const Quat& rotation = {}) {
    car = MakeCar("Car", position, rotation);
    car->SetSize(size);
    auto* box = car->object().AddComponent<BoxCollider>();
    box->SetSize({1.8f, 1.4f, 4.2f});
    auto rigTemplate = engine->Assets().Load<Template>("templates/rigs/player_desktop.json");
    ASSERT_TRUE(rigTemplate);
    Object* rigObject = Instantiate(*rigTemplate);
    ASSERT_NE(rigObject, nullptr);
    rig = rigObject->GetComponent<PlayerController>();
    ASSERT_TRUE(rig->Initialize(car));
    camera = rigObject->GetComponentInChildren<CameraController>();
    control = rigObject->GetComponentInChildren<UserInput>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(control, nullptr);
    Frames(2);
  }
  Transform& View() { return camera->GetCameraView()->transform(); }
  Gamepad& Pad() {
    if (!input->lastUsedGamepad()) input->context().AddDevice(DeviceKind::Gamepad, "Test pad");
    return *input->lastUsedGamepad();
  }

  RigTestCar* car = nullptr;
  PlayerController* rig = nullptr;
  CameraController* camera = nullptr;
  UserInput* control = nullptr;
};

TEST_F(FollowCameraTest, CameraTakesThePresetPoseForTheVehicleSize) {
  struct Case {
    float size;
    Vec3 expected;
  };
  for (const Case& c : {Case{3, kChaseSmall}, Case{22.5f, Vec3::Lerp(kChaseSmall, kChaseLarge, 0.5f)},
                        Case{60, kChaseLarge}}) {
    SCOPED_TRACE(c.size);
    TearDown();
    SetUp();
    Build(c.size);
    EXPECT_NEAR(Vec3::Distance(View().LocalPosition(), c.expected), 0.0f, 1e-4f);
    // The markers were read once and removed.
    EXPECT_EQ(camera->VerticalRotation->transform().Find("Preset0Small"), nullptr);
  }
}

TEST_F(FollowCameraTest, ViewChangeCyclesPresetsAndTheChoiceIsRemembered) {
  engine->Prefs().SetInt("CameraIndex", 3);
  Build(3);
  EXPECT_EQ(camera->ActivePresetIndex, 3);  // the stored choice, applied once a driver binds
  Tap("c");
  EXPECT_EQ(camera->ActivePresetIndex, 4);
  EXPECT_TRUE(camera->ActivePreset()->AtSeat) << "the last view is the driver's seat";
  EXPECT_FALSE(camera->SoftMoving()) << "into the car is a cut";
  Tap("c");
  EXPECT_EQ(camera->ActivePresetIndex, 0);
  EXPECT_EQ(engine->Prefs().GetInt("CameraIndex", -1), 0);
  EXPECT_TRUE(camera->SoftMoving());
  // The glide ends on the new preset's pose.
  Frames(300);
  EXPECT_FALSE(camera->SoftMoving());
  EXPECT_NEAR(Vec3::Distance(View().LocalPosition(), kChaseSmall), 0.0f, 1e-4f);
}

// The seat view rides at the car's DriverSeat marker, facing along the car, as the car moves
// and turns; a car without one gets a seat from its measured bounds; out of the car the view
// glides back to the chase pose.
TEST_F(FollowCameraTest, SeatViewRidesAtTheDriversSeatAndGlidesOut) {
  const Vec3 seat{-0.4f, 1.2f, 0.1f};
  struct Case {
    const char* name;
    bool marker;
  };
  for (const Case& c : {Case{"authored seat", true}, Case{"no seat", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    engine->Prefs().SetInt("CameraIndex", 4);
    Build(3, {5, 0, 7}, Quat::Euler(0, 30, 0));
    car->SetBoundsCenter({0, 0.7f, 0});
    car->SetBoundsExtents({0.9f, 0.7f, 2.1f});
    if (c.marker) {
      Object* marker = CreateObject("DriverSeat");
      marker->transform().SetParent(&car->transform(), false);
      marker->transform().SetLocalPosition(seat);
    }
    ASSERT_TRUE(camera->ActivePreset()->AtSeat);
    for (const Quat& turn : {Quat::Euler(0, 30, 0), Quat::Euler(5, 120, -10)}) {
      car->transform().SetPositionAndRotation({40, 2, -9}, turn);
      Frames(1);
      const Vec3 eye = car->transform().InverseTransformPoint(View().Position());
      if (c.marker) {
        EXPECT_NEAR(Vec3::Distance(eye, seat), 0.0f, 1e-3f);
      } else {
        // Inside the car, left of its middle, in the upper part of its bounds.
        const Bounds& b = car->Bounds();
        EXPECT_LT(eye.x, b.center.x);
        EXPECT_GT(eye.y, b.center.y);
        EXPECT_LT(eye.y, b.Max().y);
        EXPECT_NEAR(eye.z, b.center.z, 1e-3f);
      }
      EXPECT_LT(Vec3::Distance(View().Forward(), car->transform().Forward()), 1e-3f)
          << "looks along the nose";
      EXPECT_LT(Vec3::Distance(View().Up(), car->transform().Up()), 1e-3f) << "and leans with the car";
    }
  }
  Tap("c");
  EXPECT_EQ(camera->ActivePresetIndex, 0);
  EXPECT_TRUE(camera->SoftMoving()) << "out of the car the view glides";
  Frames(300);
  EXPECT_FALSE(camera->SoftMoving());
  EXPECT_NEAR(Vec3::Distance(View().LocalPosition(), kChaseSmall), 0.0f, 1e-4f);
}

TEST_F(FollowCameraTest, StoredIndexOutsideThePresetListFallsBackToTheFirst) {
  engine->Prefs().SetInt("CameraIndex", 7);
  Build(3);
  EXPECT_EQ(camera->ActivePresetIndex, 0);
  EXPECT_NEAR(Vec3::Distance(View().LocalPosition(), kChaseSmall), 0.0f, 1e-4f);
}

TEST_F(FollowCameraTest, ManualViewHoldsUntilTheCarHasTravelledOn) {
  Build(3);
  Gamepad& pad = Pad();
  Set(pad, "rightStick/x", 1.0f);
  Frames(3);
  EXPECT_TRUE(camera->ManualRotation);
  EXPECT_EQ(control->ViewDeltaDevice, &pad);
  EXPECT_NEAR(control->ViewDelta.x, 5.0f, 1e-5f);
  const float turned = Yaw(camera->TargetHorizontalRotation);
  EXPECT_NEAR(turned, 15.0f, 0.01f);  // three frames of 5 degrees
  // Releasing the stick ends the manual rotation in that frame.
  Set(pad, "rightStick/x", 0.0f);
  Frames(1);
  EXPECT_FALSE(camera->ManualRotation);
  // Standing still, the view stays where the player left it.
  Frames(200);
  EXPECT_NEAR(Yaw(camera->TargetHorizontalRotation), turned, 0.01f);
  EXPECT_FLOAT_EQ(camera->CurrentDistanceAfterMouseMove, camera->DistanceAfterMouseMove);
  // At 10 m/s the automatic rotation resumes after 5 m, half a second.
  car->SetMotion(10.0f, 0.0f);
  Frames(24);
  EXPECT_GT(camera->CurrentDistanceAfterMouseMove, 0.0f);
  Frames(2);
  EXPECT_LE(camera->CurrentDistanceAfterMouseMove, 0.0f);
}

TEST_F(FollowCameraTest, MouseButtonDrivesTheManualRotation) {
  Build(3);
  Mouse& mouse = *input->mouse();
  Set(mouse, "leftButton", 1.0f);
  Frames(1);
  EXPECT_TRUE(control->ManualCameraRotation);
  EXPECT_TRUE(camera->ManualRotation);
  Set(mouse, "leftButton", 0.0f);
  Frames(1);
  EXPECT_FALSE(camera->ManualRotation);
  EXPECT_GT(camera->CurrentDistanceAfterMouseMove, 0.0f);
}

TEST_F(FollowCameraTest, WallBetweenRigAndCameraPullsTheCameraIn) {
  Build(3);
  // A wall behind the car, between the rig root (inside the car's own box) and the camera.
  Object* wall = CreateObject("Wall");
  wall->transform().SetPosition({0, 1, -3.5f});
  wall->AddComponent<BoxCollider>()->SetSize({20, 6, 0.2f});
  Frames(2);
  const Vec3 root = camera->transform().Position();
  ASSERT_TRUE(camera->RayHit.has_value());
  EXPECT_EQ(camera->RayHit->object(), wall);
  const Vec3 cam = View().Position();
  EXPECT_NEAR(Vec3::Distance(cam, root), camera->RayHit->distance - camera->DistanceToObstacle, 1e-3f);
  EXPECT_GT(cam.z, -3.4f);  // on the rig's side of the wall's face
  Destroy(wall);
  Frames(2);
  EXPECT_FALSE(camera->RayHit.has_value());
  EXPECT_NEAR(Vec3::Distance(View().LocalPosition(), kChaseSmall), 0.0f, 1e-5f);
}

TEST_F(FollowCameraTest, ResetSnapsTheRigToTheCarAndItsHeading) {
  Build(3);
  car->transform().SetPositionAndRotation({20, 0, 30}, Quat::Euler(0, 90, 0));
  camera->VerticalRotation->transform().SetLocalRotation(Quat::Euler(25, 0, 0));
  car->ResetVehicle();
  EXPECT_NEAR(Vec3::Distance(camera->transform().Position(), {20, 2, 30}), 0.0f, 1e-3f);
  EXPECT_NEAR(Yaw(camera->HorizontalRotation->transform().Rotation()), 90.0f, 0.01f);
  EXPECT_NEAR(Quat::Angle(camera->VerticalRotation->transform().LocalRotation(), Quat::Identity()), 0.0f,
              0.01f);
  // The follow goes on from there rather than swinging back toward the old place.
  Frames(1);
  EXPECT_NEAR(Vec3::Distance(camera->transform().Position(), {20, 2, 30}), 0.0f, 1e-3f);
}

TEST_F(FollowCameraTest, HitchCommandGlidesAndADestroyedRigStopsListening) {
  Build(3);
  car->SetSize(22.5f);
  car->OnConnectTrailer.Invoke();
  EXPECT_TRUE(camera->SoftMoving());
  Frames(300);
  EXPECT_FALSE(camera->SoftMoving());
  EXPECT_NEAR(Vec3::Distance(View().LocalPosition(), Vec3::Lerp(kChaseSmall, kChaseLarge, 0.5f)), 0.0f,
              1e-4f);
  // The rig goes with its car's replacement; the car's lists no longer reach it.
  Destroy(&rig->object());
  Frames(1);
  EXPECT_EQ(car->OnConnectTrailer.Count(), 0u);
  EXPECT_EQ(car->ResetVehicleAction.Count(), 0u);
  car->OnConnectTrailer.Invoke();
  car->ResetVehicle();
}

}  // namespace
}  // namespace wf::test
