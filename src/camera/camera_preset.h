// One authored camera preset of the follow camera: the camera's pose for small and for large
// vehicles (interpolated by vehicle size), follow rates, look-ahead and rotation limits.
#pragma once

#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/scene/ref.h"

namespace wf {

class Object;
class FieldVisitor;

struct CameraPreset {
  // Authored.
  /// Marker whose local pose (under the pitch pivot) is the small-vehicle pose; read once by
  /// Init and removed.
  Ref<Object> MinCameraLocalPosition;
  /// Marker of the large-vehicle pose; when absent the small pose serves every size.
  Ref<Object> MaxCameraLocalPosition;
  /// Vehicle size (m) at or below which the small pose applies.
  float MinTargetVehicleSize = 5.0f;
  /// Vehicle size (m) at or above which the large pose applies. Must exceed the minimum.
  float MaxTargetVehicleSize = 40.0f;
  /// Follow rate (1/s) while the automatic rotation is in charge.
  float SetPositionSpeed = 10.0f;
  /// Follow rate (1/s) during a manual rotation and until the automatic rotation resumes.
  float RotatedManuallySetPositionSpeed = 50.0f;
  /// Look-ahead, seconds: the followed point leads the vehicle by velocity × this.
  float VelocityMultiplier = 0.0f;
  /// Whether the rig turns at all; when false it keeps the world's orientation.
  bool EnableRotation = false;
  /// Pitch target limits, degrees (negative looks up, positive down).
  float MinVerticalAngle = -15.0f;
  float MaxVerticalAngle = 40.0f;
  /// Horizontal distance (m) to the followed point below which the automatic targets stay.
  float MinDistanceForRotation = 0.1f;
  /// Rate (1/s) at which the pivots approach their targets.
  float SetRotationSpeed = 5.0f;
  /// Share of the drift angle by which the view turns toward the car's nose.
  float AdditionalRotationMultiplier = 0.5f;
  /// The camera rides at the vehicle's driver's seat, looking along its nose (turned by the
  /// small pose's rotation), instead of following it.
  bool AtSeat = false;

  // Poses; taken from the markers by Init (authored values stand when there is no marker).
  Vec3 MinLocalPosition;
  Quat MinLocalRotation;
  Vec3 MaxLocalPosition;
  Quat MaxLocalRotation;

  /// Copies the markers' local poses and destroys the markers' objects.
  void Init();
  /// Camera local position for a vehicle size, metres.
  Vec3 GetLocalPosition(float size) const;
  /// Camera local rotation for a vehicle size.
  Quat GetLocalRotation(float size) const;
  /// 0 at or below the small size, 1 at or above the large size, linear between.
  float SizeFactor(float size) const;

  void VisitFields(FieldVisitor& f);
};

}  // namespace wf
