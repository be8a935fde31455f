#include "camera/camera_controller.h"

#include <cmath>

#include "camera/camera_obstacle.h"
#include "core/constants.h"
#include "core/math_extentions.h"
#include "core/player_settings_signal.h"
#include "input/user_input.h"
#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/store/prefs_store.h"
#include "vehicle/car_controller.h"
#include "vehicle/driver_seat.h"
#include "vehicle/trailer_controller.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

namespace {

// The platform's approximate equality of poses: positions closer than 1e-5 m, rotations whose
// dot product is within one millionth of 1.
bool SamePosition(const Vec3& a, const Vec3& b) { return (a - b).SqrMagnitude() < 1e-10f; }
// The absolute value matters because a quaternion and its negation describe the same rotation.
bool SameRotation(const Quat& a, const Quat& b) { return std::fabs(Quat::Dot(a, b)) > 1.0f - 1e-6f; }

// World yaw of a direction with its height removed. A vector pointing straight up or down has no
// heading left, so it yields identity instead of handing LookRotation a zero vector.
Quat Heading(const Vec3& forward) {
  const Vec3 flat = VectorExtentions::ZeroHeight(forward);
  return flat.SqrMagnitude() > 1e-12f ? Quat::LookRotation(flat, Vec3::Up()) : Quat::Identity();
}

}  // namespace

Camera* CameraController::GetCameraView() const { return CameraView.Get(); }
const CameraPreset* CameraController::ActivePreset() const { return activePreset_; }

void CameraController::VisitFields(FieldVisitor& f) {
  InitializePlayer::VisitFields(f);
  f("CameraPresets", CameraPresets);
  f("HorizontalRotation", HorizontalRotation);
  f("VerticalRotation", VerticalRotation);
  f("CameraView", CameraView);
  f("ChangeCameraSpeed", ChangeCameraSpeed);
  f("DistanceAfterMouseMove", DistanceAfterMouseMove);
  f("ObstacleMask", ObstacleMask);
  f("DistanceToObstacle", DistanceToObstacle);
}

// On a failed check activePreset_ stays null, which is the condition Start and LateUpdate test
// before touching the pivots.
void CameraController::Awake() {
  if (CameraPresets.empty() || !HorizontalRotation || !VerticalRotation || !CameraView) {
    log::Error("[{0}] CameraController needs at least one preset, both pivots and a camera", object().Name());
    SetEnabled(false);
    return;
  }
  // Must come before UpdateActiveCamera, which reads the local poses that Init captures.
  for (CameraPreset& preset : CameraPresets) preset.Init();
  ActivePresetIndex = 0;
  UpdateActiveCamera(true);
}

void CameraController::Start() {
  if (!activePreset_) return;
  StartTask(StartRoutine());
}

float CameraController::VehicleSize() const {
  const CarController* car = Car.Get();
  if (!car) return 0.0f;
  float size = car->Size();
  if (const TrailerController* trailer = car->ConnectedTrailer()) size += trailer->Size();
  return size;
}

// The result is cached by frame number, so callers within a frame share one point. The fallback
// without a body is not cached, so a vehicle that appears later in the same frame is still picked
// up. At 20 m/s a VelocityMultiplier of 0.1 puts the point 2 m ahead of the bounds centre.
Vec3 CameraController::TargetPoint() {
  const int64_t frame = engine().GetTime().FrameCount();
  if (frame == CurrentFrame) return targetPoint_;
  VehicleController* vehicle = Vehicle.Get();
  RigidBody* body = vehicle ? vehicle->RB() : nullptr;
  if (!body) return transform().Position();
  const float lead = activePreset_ ? activePreset_->VelocityMultiplier : 0.0f;
  targetPoint_ = vehicle->transform().TransformPoint(vehicle->Bounds().center) + body->Velocity() * lead;
  CurrentFrame = frame;
  return targetPoint_;
}

void CameraController::UpdateActiveCamera(bool fastCameraRotation) {
  if (CameraPresets.empty()) return;
  if (ActivePresetIndex < 0 || ActivePresetIndex >= static_cast<int>(CameraPresets.size()))
    ActivePresetIndex = 0;
  activePreset_ = &CameraPresets[static_cast<size_t>(ActivePresetIndex)];
  SqrMinDistance = activePreset_->MinDistanceForRotation * activePreset_->MinDistanceForRotation;
  if (!fastCameraRotation) return;

  if (activePreset_->EnableRotation) {
    const Quat yaw = Vehicle ? Heading(Vehicle->transform().Forward()) : Quat::Identity();
    TargetHorizontalRotation = yaw;
    if (HorizontalRotation) HorizontalRotation->transform().SetRotation(yaw);
    TargetVerticalRotation = 0.0f;
    if (VerticalRotation) VerticalRotation->transform().SetLocalRotation(Quat::Identity());
  }
  const float size = VehicleSize();
  const Vec3 position = activePreset_->GetLocalPosition(size);
  if (CameraView)
    CameraView->transform().SetLocalPositionAndRotation(position, activePreset_->GetLocalRotation(size));
  LocalCameraPos = position;
  RayDistance = position.Magnitude();
  if (activePreset_->AtSeat) RideAtSeat();
}

void CameraController::RideAtSeat() {
  VehicleController* vehicle = Vehicle.Get();
  if (!vehicle || !CameraView || !activePreset_) return;
  const Transform& body = vehicle->transform();
  Vec3 eye;
  if (const Transform* seat = body.Find(kDriverSeatName)) {
    eye = seat->Position();
  } else {
    // No seat authored: left of the middle, high in the body, as most drivers sit.
    const Bounds& b = vehicle->Bounds();
    eye = body.TransformPoint(b.center + Vec3(-b.extents.x * 0.4f, b.extents.y * 0.6f, 0.0f));
  }
  Transform& camera = CameraView->transform();
  camera.SetPosition(eye);
  camera.SetRotation(body.Rotation() * activePreset_->MinLocalRotation);
  // A glide to the next preset starts from here.
  LocalCameraPos = camera.LocalPosition();
  RayDistance = LocalCameraPos.Magnitude();
}

bool CameraController::Initialize(VehicleController* vehicle) {
  // The listener is removed from the car it was added to, which trailerSource_ remembers even if
  // Car changes. Repeated calls therefore do not stack up listeners.
  if (trailerSource_) trailerSource_->OnConnectTrailer.Remove(trailerListener_);
  trailerSource_ = nullptr;
  InitializePlayer::Initialize(vehicle);
  if (IsInitialized && Car) {
    trailerSource_ = Car;
    // Hitching changes VehicleSize, and with it the preset's pose, so the camera glides to the new
    // one.
    trailerListener_ = Car->OnConnectTrailer.Add([this] { SoftMoveCamera(); });
  }
  return IsInitialized;
}

FrameTask CameraController::StartRoutine() {
  while (!Vehicle) co_await NextFrame{};

  PrevTargetPoint = TargetPoint();
  transform().SetPosition(PrevTargetPoint);
  const Quat yaw = Heading(Vehicle->transform().Forward());
  TargetHorizontalRotation = yaw;
  HorizontalRotation->transform().SetRotation(yaw);
  VerticalRotation->transform().SetLocalRotation(Quat::Identity());
  transform().SetRotation(Quat::Identity());
  resetSource_ = Vehicle;
  resetListener_ = Vehicle->ResetVehicleAction.Add([this] { OnResetCar(); });

  // A vehicle that never gets a control source keeps the preset chosen at creation.
  while (!(Vehicle && Vehicle->CarControl())) co_await NextFrame{};

  UserControl = dynamic_cast<UserInput*>(Vehicle->CarControl());
  if (UserControl) viewListener_ = UserControl->OnChangeViewAction.Add([this] { SetNextCamera(); });

  ActivePresetIndex = engine().Prefs().GetInt(C::CameraIndex, 0);
  // A stored index from a longer preset list falls back to the first preset.
  if (ActivePresetIndex < 0 || ActivePresetIndex >= static_cast<int>(CameraPresets.size()))
    ActivePresetIndex = 0;
  UpdateActiveCamera(true);

  // The preset picked in the settings screen: glide to it as the view change would.
  PlayerSettingsSignal& settings = PlayerSettingsSignal::Of(engine());
  settings.cameraPresets = static_cast<int>(CameraPresets.size());
  settingsListener_ = settings.Changed.Add([this] {
    const int stored = engine().Prefs().GetInt(C::CameraIndex, ActivePresetIndex);
    if (stored == ActivePresetIndex || stored < 0 || stored >= static_cast<int>(CameraPresets.size())) return;
    ActivePresetIndex = stored;
    SoftMoveCamera();
  });
  listeningToSettings_ = true;
}

void CameraController::LateUpdate() {
  if (!activePreset_) return;
  const CameraPreset& preset = *activePreset_;
  const float dt = engine().GetTime().DeltaTime();
  Transform& root = transform();
  const Vec3 target = TargetPoint();

  if (preset.EnableRotation) {
    Vec2 delta;
    if (UserInput* control = UserControl.Get()) {
      delta = control->ViewDelta;
      InputSystem* input = InputSystem::Current();
      Gamepad* pad = input ? input->lastUsedGamepad() : nullptr;
      // A stick at rest sends nothing more, so with a gamepad the rotation lasts exactly as
      // long as the deflection; pointer and touch rotations follow the held button or finger.
      if (pad && static_cast<InputDevice*>(pad) == control->ViewDeltaDevice)
        ManualRotation = delta.SqrMagnitude() >= 1e-10f;
      else
        ManualRotation = control->ManualCameraRotation;
    }

    if (ManualRotation) {
      if (CurrentDistanceAfterMouseMove <= 0.0f) TargetVerticalRotation = 0.0f;
      TargetHorizontalRotation = TargetHorizontalRotation * Quat::AngleAxis(delta.x, Vec3::Up());
      TargetVerticalRotation =
          mathf::Clamp(TargetVerticalRotation - delta.y, preset.MinVerticalAngle, preset.MaxVerticalAngle);
      CurrentDistanceAfterMouseMove = DistanceAfterMouseMove;
    } else if (CurrentDistanceAfterMouseMove > 0.0f) {
      const float speed = Vehicle ? Vehicle->CurrentSpeed() : 0.0f;
      CurrentDistanceAfterMouseMove -= speed * dt;
    } else {
      const Vec3 d = target - root.Position();
      if (d.x * d.x + d.z * d.z >= SqrMinDistance) {
        const float length = d.Magnitude();
        const float pitch =
            length > 0.0f ? std::asin(mathf::Clamp(-d.y / length, -1.0f, 1.0f)) * kRad2Deg : 0.0f;
        TargetVerticalRotation = mathf::Clamp(pitch, preset.MinVerticalAngle, preset.MaxVerticalAngle);
        TargetHorizontalRotation = Quat::LookRotation(Vec3{d.x, 0.0f, d.z}, Vec3::Up());
        if (Vehicle && Vehicle->VehicleIsGrounded()) {
          const float drift = Vehicle->VelocityAngle();
          const float size = std::fabs(drift);
          if (size > 1.0f && size < 120.0f)
            TargetHorizontalRotation =
                TargetHorizontalRotation *
                Quat::AngleAxis(-drift * preset.AdditionalRotationMultiplier, Vec3::Up());
        }
      }
    }
  } else {
    TargetHorizontalRotation = Quat::Identity();
    TargetVerticalRotation = 0.0f;
  }

  const float turn = dt * preset.SetRotationSpeed;
  Transform& yawPivot = HorizontalRotation->transform();
  yawPivot.SetRotation(Quat::Lerp(yawPivot.Rotation(), TargetHorizontalRotation, turn));
  Transform& pitchPivot = VerticalRotation->transform();
  pitchPivot.SetLocalRotation(
      Quat::Lerp(pitchPivot.LocalRotation(), Quat::AngleAxis(TargetVerticalRotation, Vec3::Right()), turn));

  const float wanted =
      CurrentDistanceAfterMouseMove > 0.0f ? preset.RotatedManuallySetPositionSpeed : preset.SetPositionSpeed;
  SetCameraSpeed = mathf::Lerp(SetCameraSpeed, wanted, dt * 5.0f);

  // The exact follow needs a positive time × rate; a frame without game time leaves the rig.
  if (dt * SetCameraSpeed > 0.0f)
    root.SetPosition(
        VectorExtentions::SuperSmoothLerp(root.Position(), PrevTargetPoint, target, dt, SetCameraSpeed));
  PrevTargetPoint = target;

  if (preset.AtSeat)
    RideAtSeat();  // inside the car: nothing comes between the driver and the view
  else if (!softMoving_)
    CheckObstacles();
}

void CameraController::CheckObstacles() {
  if (!CameraView) return;
  Transform& camera = CameraView->transform();
  const Vec3 origin = transform().Position();
  const Vec3 toCamera = camera.Position() - origin;
  RayHit.reset();
  if (toCamera.SqrMagnitude() > 1e-12f) {
    const Vec3 direction = toCamera.Normalized();
    // The ray starts inside the vehicle's own body; its colliders (and a hitched trailer's)
    // never block the view, whatever layer they are on.
    const Transform* own = Vehicle ? &Vehicle->transform() : nullptr;
    const Transform* trailer = nullptr;
    if (const CarController* car = Car.Get())
      if (const TrailerController* t = car->ConnectedTrailer()) trailer = &t->transform();
    for (const RaycastHit& hit : Physics::RaycastAll(origin, direction, RayDistance, ObstacleMask)) {
      const Object* o = hit.object();
      if (o && ((own && o->transform().IsChildOf(*own)) || (trailer && o->transform().IsChildOf(*trailer))))
        continue;
      RayHit = hit;
      break;
    }
    // Foliage and the like, which nothing collides with, pull the camera in the same way.
    float foliage = RayHit ? RayHit->distance : RayDistance;
    if (CameraObstacle::RaycastAll(engine(), origin, direction, foliage, foliage)) {
      camera.SetPosition(origin + direction * std::fmax(foliage - DistanceToObstacle, 0.0f));
      return;
    }
    if (RayHit) {
      // Stay DistanceToObstacle in front of the hit, but never behind the rig root.
      const float back = std::fmin(DistanceToObstacle, RayHit->distance);
      camera.SetPosition(RayHit->point - direction * back);
      return;
    }
  }
  camera.SetLocalPosition(LocalCameraPos);
}

void CameraController::SetNextCamera() {
  if (CameraPresets.empty()) return;
  ActivePresetIndex =
      MathExtentions::Repeat(ActivePresetIndex + 1, 0, static_cast<int>(CameraPresets.size()) - 1);
  engine().Prefs().SetInt(C::CameraIndex, ActivePresetIndex);
  SoftMoveCamera();
}

void CameraController::SoftMoveCamera() {
  UpdateActiveCamera(false);
  if (softMoving_) StopTask(softMoveTask_);
  softMoving_ = false;
  if (activePreset_->AtSeat) {
    RideAtSeat();  // a cut: a glide into the seat would pass through the body
    return;
  }
  softMoving_ = true;
  // The glide's first step runs at once; if it already stands at the pose it ends there.
  const TaskId id = StartTask(DoSoftMoveCamera());
  if (softMoving_) softMoveTask_ = id;
}

FrameTask CameraController::DoSoftMoveCamera() {
  const float size = VehicleSize();
  const Vec3 targetPosition = activePreset_->GetLocalPosition(size);
  const Quat targetRotation = activePreset_->GetLocalRotation(size);
  for (;;) {
    Transform& camera = CameraView->transform();
    // The glide moves the unobstructed pose: the camera itself may stand pulled in front of
    // an obstacle, and gliding from there would never arrive while the obstacle stays.
    if (SamePosition(LocalCameraPos, targetPosition) &&
        SameRotation(camera.LocalRotation(), targetRotation)) {
      LocalCameraPos = targetPosition;
      RayDistance = LocalCameraPos.Magnitude();
      CheckObstacles();
      softMoving_ = false;
      co_return;
    }
    const float factor = engine().GetTime().DeltaTime() * ChangeCameraSpeed;
    LocalCameraPos = Vec3::Lerp(LocalCameraPos, targetPosition, factor);
    camera.SetLocalPositionAndRotation(LocalCameraPos,
                                       Quat::Lerp(camera.LocalRotation(), targetRotation, factor));
    RayDistance = LocalCameraPos.Magnitude() + DistanceToObstacle;
    CheckObstacles();
    co_await EndOfFrame{};
  }
}

void CameraController::OnResetCar() {
  // The vehicle has just jumped: the point cached for this frame is stale, and the follow
  // must not treat the jump as target motion (it would swing the rig back toward the old
  // place for a moment).
  CurrentFrame = -1;
  PrevTargetPoint = TargetPoint();
  transform().SetPosition(PrevTargetPoint);
  // Snaps yaw, pitch and camera to the vehicle's new heading. Presets without rotation have no
  // heading to correct.
  if (activePreset_ && activePreset_->EnableRotation) UpdateActiveCamera(true);
}

void CameraController::StopListening() {
  if (listeningToSettings_) PlayerSettingsSignal::Of(engine()).Changed.Remove(settingsListener_);
  listeningToSettings_ = false;
  if (UserControl) UserControl->OnChangeViewAction.Remove(viewListener_);
  if (trailerSource_) trailerSource_->OnConnectTrailer.Remove(trailerListener_);
  if (resetSource_) resetSource_->ResetVehicleAction.Remove(resetListener_);
  UserControl = nullptr;
  trailerSource_ = nullptr;
  resetSource_ = nullptr;
}

void CameraController::OnDestroy() { StopListening(); }

}  // namespace wf
