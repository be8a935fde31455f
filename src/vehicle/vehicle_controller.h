// The body of every vehicle, driven or towed. It sits on the vehicle's root object beside its
// rigid body, owns the wheel list, measures the body's box once at creation, keeps the speed
// and drift angle of the last physics step, answers visibility (at most half a second old)
// and whether any wheel touches the ground, relays the body's contacts to listeners and puts
// the vehicle back on its wheels on request.
//
// Derived vehicles (the car, the trailer) override the lifecycle hooks and run the base hook
// first: Awake is the set-up at creation, FixedUpdate the physics step.
#pragma once

#include <string>
#include <vector>

#include "core/action_extentions.h"
#include "damage/loose_part_listener.h"
#include "platform/math/bounds.h"
#include "platform/scene/component.h"
#include "vehicle/i_car_control.h"

namespace wf {

class Wheel;
class RigidBody;
class Renderer;
struct Collision;

class VehicleController : public Component, public LoosePartListener {
 public:
  // Authored.
  /// Editor-only drawing of the measured box; no run-time effect.
  bool ShowBoundsGizmo = false;
  /// Name a player reads (the showroom's caption); empty: the object's name.
  std::string DisplayName;
  /// Every wheel of the vehicle; every loop over the wheels keeps this order.
  std::vector<Ref<Wheel>> Wheels;
  /// Marker whose local position becomes the rigid body's centre of mass (a direct child).
  Ref<Object> COM;
  /// Renderers whose visibility decides VehicleIsVisible; when authored empty, the first
  /// renderer of the vehicle is used.
  std::vector<Ref<Renderer>> BaseViews;

  // Callback lists.
  /// Raised on contact begin with (this vehicle, the contact).
  CallbackList<VehicleController*, const Collision&> CollisionAction;
  /// Raised in every physics step while a contact lasts.
  CallbackList<VehicleController*, const Collision&> CollisionStayAction;
  /// Raised at the end of ResetVehicle.
  CallbackList<> ResetVehicleAction;

  /// The control source, or nullptr (also once the component implementing it is destroyed).
  ICarControl* CarControl() const;
  /// Replaces the control source at any time; nullptr clears it.
  void SetCarControl(ICarControl* control);

  /// The vehicle's rigid body (found at creation), or nullptr.
  RigidBody* RB() const { return rb_.Get(); }
  /// DisplayName, or the object's name when none is authored.
  const std::string& ShownName() const;
  /// The body's box measured at creation: centre in the vehicle's local coordinates, size
  /// along the vehicle's own axes, metres. Never updated afterwards.
  const wf::Bounds& Bounds() const {
    EnsureBounds();
    return bounds_;
  }
  /// Largest edge of Bounds, metres.
  float Size() const {
    EnsureBounds();
    return size_;
  }
  /// Speed of the last physics step, m/s.
  float CurrentSpeed() const { return currentSpeed_; }
  /// Signed drift angle of the last physics step, degrees in -180..180, measured about the
  /// world up axis from the nose to the velocity; positive when the velocity points right of
  /// the nose; 0 at rest.
  float VelocityAngle() const { return velocityAngle_; }
  /// Game time (s) of the last visibility evaluation.
  float LastCheckVisibleTime() const { return lastCheckVisibleTime_; }

  /// Whether any BaseViews renderer was visible to a camera; re-evaluated when the cached
  /// answer is more than 0.5 s old, so it may be up to half a second stale.
  bool VehicleIsVisible();
  /// True when at least one wheel reports IsGrounded (a dead wheel never does).
  bool VehicleIsGrounded() const;
  /// CurrentSpeed in km/h or mph, following the game settings' measurement system.
  float SpeedInHour() const;
  /// 0 below 1 m/s; otherwise 1 when moving forwards (|VelocityAngle| < 90), else -1.
  int VehicleDirection() const;

  /// Puts the vehicle at rest, 2 m higher, upright with its heading kept, then raises
  /// ResetVehicleAction. The car extends it.
  virtual void ResetVehicle();

  void VisitFields(FieldVisitor& f) override;
  /// Set-up at creation.
  void Awake() override;
  /// Finishes the box measurement if it is still pending (see EnsureBounds).
  void Start() override;
  /// Physics step: speed and drift angle.
  void FixedUpdate() override;
  /// Contact begin: raises CollisionAction. Public: a loose part forwards its contacts here.
  void OnCollisionEnter(const Collision& collision) override;
  void OnLoosePartCollision(const Collision& collision) override { OnCollisionEnter(collision); }
  /// While in contact: raises CollisionStayAction.
  void OnCollisionStay(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override {}
  void OnTriggerExit(Collider& other) override {}

  /// Signed angle about the world up axis from forward to velocity, degrees; 0 at rest.
  static float SignedVelocityAngle(const Vec3& forward, const Vec3& velocity);
  /// The VehicleDirection rule for a speed (m/s) and drift angle (degrees).
  static int DirectionOf(float speed, float velocityAngle);

 protected:
  Ref<RigidBody> rb_;
  wf::Bounds bounds_;
  float size_ = 0.0f;
  float lastCheckVisibleTime_ = 0.0f;
  bool vehicleIsVisible_ = false;
  float currentSpeed_ = 0.0f;
  float velocityAngle_ = 0.0f;

 private:
  /// Measures Bounds and Size; false when some mesh renderer had no mesh yet.
  bool MeasureBounds();
  /// Generated meshes are built when their own objects wake, after the vehicle root's set-up;
  /// a measurement that missed some is completed at the first read or before the first frame.
  void EnsureBounds() const;
  bool boundsPending_ = false;
  ICarControl* carControl_ = nullptr;
  Ref<Component> carControlOwner_;  ///< liveness of a control source that is a component
  bool controlIsComponent_ = false;
};

}  // namespace wf
