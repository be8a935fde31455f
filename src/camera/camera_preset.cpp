/*
 * Blends a camera pose between a small-vehicle and a large-vehicle one. Init has to run before the
 * poses are read, since it fills them from the markers; CameraController does so for every preset
 * in Awake. Position and rotation share SizeFactor, so both reach either end at the same vehicle
 * size.
 */
#include "camera/camera_preset.h"

#include "platform/math/mathf.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void CameraPreset::Init() {
  if (MinCameraLocalPosition) {
    const Transform& t = MinCameraLocalPosition->transform();
    MinLocalPosition = t.LocalPosition();
    MinLocalRotation = t.LocalRotation();
    // The pose has to be copied first, because the transform belongs to the object being
    // destroyed.
    Destroy(MinCameraLocalPosition.Get());
  }
  if (MaxCameraLocalPosition) {
    const Transform& t = MaxCameraLocalPosition->transform();
    MaxLocalPosition = t.LocalPosition();
    MaxLocalRotation = t.LocalRotation();
    Destroy(MaxCameraLocalPosition.Get());
  } else {
    // Relies on the small pose having been settled above. With both poses equal, the size no
    // longer matters.
    MaxLocalPosition = MinLocalPosition;
    MaxLocalRotation = MinLocalRotation;
  }
}

float CameraPreset::SizeFactor(float size) const {
  const float range = MaxTargetVehicleSize - MinTargetVehicleSize;
  // An empty or reversed range would break the division below, so the blend becomes a step at
  // MaxTargetVehicleSize. The negated test catches NaN too.
  if (!(range > 0.0f)) return size >= MaxTargetVehicleSize ? 1.0f : 0.0f;
  const float c = mathf::Clamp(size, MinTargetVehicleSize, MaxTargetVehicleSize);
  // With limits 5 and 40, a size of 22.5 gives 17.5 / 35 = 0.5, and a size of 0 is clamped to 5
  // and gives 0.
  return mathf::Clamp01((c - MinTargetVehicleSize) / range);
}

Vec3 CameraPreset::GetLocalPosition(float size) const {
  return MinLocalPosition + (MaxLocalPosition - MinLocalPosition) * SizeFactor(size);
}

Quat CameraPreset::GetLocalRotation(float size) const {
  return Quat::Lerp(MinLocalRotation, MaxLocalRotation, SizeFactor(size));
}

void CameraPreset::VisitFields(FieldVisitor& f) {
  f("MinCameraLocalPosition", MinCameraLocalPosition);
  f("MaxCameraLocalPosition", MaxCameraLocalPosition);
  f("MinTargetVehicleSize", MinTargetVehicleSize);
  f("MaxTargetVehicleSize", MaxTargetVehicleSize);
  f("SetPositionSpeed", SetPositionSpeed);
  f("RotatedManuallySetPositionSpeed", RotatedManuallySetPositionSpeed);
  f("VelocityMultiplier", VelocityMultiplier);
  f("EnableRotation", EnableRotation);
  f("MinVerticalAngle", MinVerticalAngle);
  f("MaxVerticalAngle", MaxVerticalAngle);
  f("MinDistanceForRotation", MinDistanceForRotation);
  f("SetRotationSpeed", SetRotationSpeed);
  f("AdditionalRotationMultiplier", AdditionalRotationMultiplier);
  f("AtSeat", AtSeat);
  f("MinLocalPosition", MinLocalPosition);
  f("MinLocalRotation", MinLocalRotation);
  f("MaxLocalPosition", MaxLocalPosition);
  f("MaxLocalRotation", MaxLocalRotation);
}

}  // namespace wf
