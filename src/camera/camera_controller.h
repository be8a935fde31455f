// The follow camera of the player rig. The component's object is the rig root: it follows a
// point that leads the vehicle by its velocity, with the same lag at any frame rate, and keeps
// the world's orientation. Below it a yaw pivot (HorizontalRotation, turned in world space), a
// pitch pivot (VerticalRotation, turned about its local x) and the camera (CameraView), whose
// local pose comes from the active preset scaled by vehicle size.
//
// Rotation modes, per frame: manual (the player drags the view), hold (the view stays where
// the player left it until the vehicle has covered DistanceAfterMouseMove metres) and
// automatic (look along the travel direction, pitch toward the followed point within limits,
// turn part of the way toward the nose while drifting). The camera is pulled in front of
// obstacles between the rig root and itself. A seat preset instead puts the camera at the
// vehicle's driver's seat, turning with the vehicle; the view cuts into the car and glides
// out of it.
#pragma once

#include <optional>
#include <vector>

#include "camera/camera_preset.h"
#include "core/action_extentions.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/fields.h"
#include "platform/time/frame_task.h"
#include "vehicle/initialize_player.h"

namespace wf {

class Camera;
class UserInput;

class CameraController : public InitializePlayer {
 public:
  // Authored.
  /// The presets, in cycling order; at least one.
  std::vector<CameraPreset> CameraPresets;
  /// Yaw pivot.
  Ref<Object> HorizontalRotation;
  /// Pitch pivot.
  Ref<Object> VerticalRotation;
  /// The camera.
  Ref<Camera> CameraView;
  /// Rate (1/s) of the glide between presets.
  float ChangeCameraSpeed = 5.0f;
  /// Metres the vehicle must travel after a manual rotation before the automatic one resumes.
  float DistanceAfterMouseMove = 5.0f;
  /// Layers that block the view.
  LayerSet ObstacleMask;
  /// Metres the camera keeps in front of an obstacle.
  float DistanceToObstacle = 0.1f;

  // Run time.
  int ActivePresetIndex = -1;
  float SqrMinDistance = 0.0f;
  int64_t CurrentFrame = 0;
  /// Metres left before the automatic rotation resumes; positive after a manual rotation.
  float CurrentDistanceAfterMouseMove = 0.0f;
  /// Current follow rate, 1/s.
  float SetCameraSpeed = 0.0f;
  /// Target world rotation of the yaw pivot.
  Quat TargetHorizontalRotation;
  /// Target pitch, degrees.
  float TargetVerticalRotation = 0.0f;
  /// The input controller that drives the vehicle, when it is the player's.
  Ref<UserInput> UserControl;
  Vec3 PrevTargetPoint;
  /// The camera's unobstructed local position.
  Vec3 LocalCameraPos;
  /// Length of the obstacle ray, metres.
  float RayDistance = 0.0f;
  /// The last obstacle hit.
  std::optional<RaycastHit> RayHit;
  bool ManualRotation = false;

  Camera* GetCameraView() const;
  /// The active preset, or nullptr when the list is empty.
  const CameraPreset* ActivePreset() const;

  bool Initialize(VehicleController* vehicle) override;
  /// Next preset with wrap-around, remembered under "CameraIndex"; glides to it.
  void SetNextCamera();
  /// Glides the camera to the active preset's pose for the current vehicle size.
  void SoftMoveCamera();
  /// Takes the active preset; with fastCameraRotation the pivots and camera snap to it.
  void UpdateActiveCamera(bool fastCameraRotation);
  /// The followed point, computed at most once per frame.
  Vec3 TargetPoint();
  /// Size for the presets: the car's, plus a hitched trailer's; 0 for other vehicles.
  float VehicleSize() const;
  /// Pulls the camera in front of an obstacle between the rig root and the camera.
  void CheckObstacles();
  /// Puts the camera at the vehicle's driver's seat, facing along the vehicle (seat presets).
  void RideAtSeat();
  /// Whether a preset glide is running.
  bool SoftMoving() const { return softMoving_; }

  void VisitFields(FieldVisitor& f) override;
  /// Creation: presets initialised, the first one applied (no vehicle yet).
  void Awake() override;
  void Start() override;
  /// The follow step, after every frame update.
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  FrameTask StartRoutine();
  FrameTask DoSoftMoveCamera();
  void OnResetCar();
  void StopListening();

  CameraPreset* activePreset_ = nullptr;
  Vec3 targetPoint_;
  TaskId softMoveTask_ = 0;
  bool softMoving_ = false;

  // Subscriptions, with their sources so they can be removed where the source still lives.
  Ref<CarController> trailerSource_;
  CallbackList<>::Id trailerListener_ = 0;
  Ref<VehicleController> resetSource_;
  CallbackList<>::Id resetListener_ = 0;
  CallbackList<>::Id viewListener_ = 0;
  CallbackList<>::Id settingsListener_ = 0;
  bool listeningToSettings_ = false;
};

}  // namespace wf
