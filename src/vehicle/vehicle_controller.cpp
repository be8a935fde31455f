#include "vehicle/vehicle_controller.h"

#include <cmath>

#include "core/constants.h"
#include "core/settings.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {
constexpr float kVisibilityRefreshSeconds = 0.5f;
constexpr float kResetLift = 2.0f;

// Components of type T on `o` and its descendants that are (or, while the hierarchy is still
// waking, will be) active: every object on the way down is active by its own flag. During
// the root's Awake the children have not been activated yet, so the platform's active-only
// search would find nothing below the root.
template <class T, class F>
bool VisitActiveInChildren(Object& o, F&& f) {
  if (!o.ActiveSelf()) return true;
  for (const auto& c : o.Components())
    if (T* t = dynamic_cast<T*>(c.get()))
      if (!f(*t)) return false;
  for (Transform* child : o.transform().Children())
    if (!VisitActiveInChildren<T>(child->object(), f)) return false;
  return true;
}
}  // namespace

void VehicleController::VisitFields(FieldVisitor& f) {
  f("ShowBoundsGizmo", ShowBoundsGizmo);
  f("DisplayName", DisplayName);
  f("Wheels", Wheels);
  f("COM", COM);
  f("BaseViews", BaseViews);
}

const std::string& VehicleController::ShownName() const {
  return DisplayName.empty() ? object().Name() : DisplayName;
}

ICarControl* VehicleController::CarControl() const {
  if (!carControl_) return nullptr;
  // A control source that is a component counts as gone once it is destroyed.
  if (controlIsComponent_ && !carControlOwner_) return nullptr;
  return carControl_;
}

void VehicleController::SetCarControl(ICarControl* control) {
  carControl_ = control;
  Component* owner = dynamic_cast<Component*>(control);
  carControlOwner_.Reset(owner);
  controlIsComponent_ = owner != nullptr;
}

void VehicleController::Awake() {
  // 1. The body.
  rb_ = GetComponent<RigidBody>();

  // 2. Views deciding visibility: the first renderer of the vehicle when none was authored.
  bool anyView = false;
  for (const auto& v : BaseViews)
    if (v) anyView = true;
  if (!anyView) {
    BaseViews.clear();
    VisitActiveInChildren<Renderer>(object(), [this](Renderer& r) {
      BaseViews.emplace_back(&r);
      return false;  // the first one only
    });
  }

  // 3. Centre of mass from the marker.
  if (rb_ && COM) rb_->SetCenterOfMass(COM->transform().LocalPosition());

  // 4. A control source on the same object, unless one was assigned already.
  if (!CarControl()) {
    for (const auto& c : object().Components())
      if (auto* control = dynamic_cast<ICarControl*>(c.get())) {
        SetCarControl(control);
        break;
      }
  }

  // 5. The body's box.
  boundsPending_ = !MeasureBounds();
}

void VehicleController::Start() {
  EnsureBounds();
  boundsPending_ = false;  // from the first frame on, the box stays as measured
}

void VehicleController::EnsureBounds() const {
  if (!boundsPending_) return;
  // Measuring turns the object for a moment and restores it; logically a read.
  auto* self = const_cast<VehicleController*>(this);
  self->boundsPending_ = !self->MeasureBounds();
}

bool VehicleController::MeasureBounds() {
  Transform& t = transform();
  const Quat saved = t.Rotation();
  t.SetRotation(Quat::Identity());
  bool first = true, complete = true;
  wf::Bounds box;
  VisitActiveInChildren<MeshRenderer>(object(), [&](MeshRenderer& r) {
    if (!r.DrawnMesh()) {
      complete = false;
      return true;
    }
    const wf::Bounds b = r.WorldBounds();
    if (first) {
      box = b;
      first = false;
    } else {
      box.Encapsulate(b);
    }
    return true;
  });
  if (!first) {
    box.center = t.InverseTransformPoint(box.center);
    bounds_ = box;
    const Vec3 s = box.Size();
    size_ = std::fmax(s.x, std::fmax(s.y, s.z));
  }
  t.SetRotation(saved);
  return complete;
}

float VehicleController::SignedVelocityAngle(const Vec3& forward, const Vec3& velocity) {
  if (velocity.SqrMagnitude() < 1e-12f) return 0.0f;
  return Vec3::SignedAngle(forward, velocity, Vec3::Up());
}

int VehicleController::DirectionOf(float speed, float velocityAngle) {
  if (speed < 1.0f) return 0;
  return std::fabs(velocityAngle) < 90.0f ? 1 : -1;
}

void VehicleController::FixedUpdate() {
  RigidBody* rb = rb_.Get();
  if (!rb) return;
  const Vec3 v = rb->Velocity();
  currentSpeed_ = v.Magnitude();
  velocityAngle_ = SignedVelocityAngle(transform().Forward(), v);
}

bool VehicleController::VehicleIsVisible() {
  const float now = engine().GetTime().Now();
  if (now - lastCheckVisibleTime_ > kVisibilityRefreshSeconds) {
    vehicleIsVisible_ = false;
    for (const auto& view : BaseViews)
      if (view && view->IsVisible()) {
        vehicleIsVisible_ = true;
        break;
      }
    lastCheckVisibleTime_ = now;
  }
  return vehicleIsVisible_;
}

bool VehicleController::VehicleIsGrounded() const {
  for (const auto& w : Wheels)
    if (w && w->IsGrounded()) return true;
  return false;
}

float VehicleController::SpeedInHour() const {
  const GameSettings* gs = B::GameSettings();
  const bool miles = gs && gs->EnumMeasurementSystem == Mile;
  return currentSpeed_ * (miles ? C::MPHMult : C::KPHMult);
}

int VehicleController::VehicleDirection() const { return DirectionOf(currentSpeed_, velocityAngle_); }

void VehicleController::OnCollisionEnter(const Collision& collision) {
  ActionExtentions::SafeInvoke(CollisionAction, this, collision);
}

void VehicleController::OnCollisionStay(const Collision& collision) {
  ActionExtentions::SafeInvoke(CollisionStayAction, this, collision);
}

void VehicleController::ResetVehicle() {
  if (RigidBody* rb = rb_.Get()) {
    rb->SetVelocity(Vec3::Zero());
    rb->SetAngularVelocity(Vec3::Zero());
  }
  Transform& t = transform();
  // The heading is where the nose points on the ground plane; that stays defined for a car
  // lying on its roof or side, where an Euler decomposition may swap yaw by 180 degrees.
  const Vec3 fwd = t.Forward();
  const float yaw =
      fwd.x * fwd.x + fwd.z * fwd.z > 1e-6f ? std::atan2(fwd.x, fwd.z) * kRad2Deg : t.EulerAngles().y;
  t.SetPositionAndRotation(t.Position() + Vec3::Up() * kResetLift, Quat::Euler(0.0f, yaw, 0.0f));
  ActionExtentions::SafeInvoke(ResetVehicleAction);
}

}  // namespace wf
