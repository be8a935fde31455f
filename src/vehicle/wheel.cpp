#include "vehicle/wheel.h"

#include <cmath>

#include "core/driving_level.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "vehicle/ground_detection.h"
#include "vehicle/ground_entity.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

namespace {
// Tyre model sub-steps: finer below the speed threshold, where slip changes fastest relative
// to the wheel's speed.
constexpr float kSubstepSpeedThreshold = 40.0f;
constexpr int kSubstepsBelow = 13;
constexpr int kSubstepsAbove = 8;
}  // namespace

void Wheel::VisitFields(FieldVisitor& f) {
  MoveableDO::VisitFields(f);
  f("SteerPercent", SteerPercent);
  f("DriveWheel", DriveWheel);
  f("MaxBrakeTorque", MaxBrakeTorque);
  f("HandBrakeWheel", HandBrakeWheel);
  f("WheelView", WheelView);
  f("BrakeSupport", BrakeSupport);
  f("MaxVisualDamageAngle", MaxVisualDamageAngle);
  f("Track", Track);
}

void Wheel::Awake() {
  // 1. Outside a driving level (the showroom) the wheel stays passive.
  if (!IsDrivingLevel(engine())) {
    SetEnabled(false);
    return;
  }
  // 2. The vehicle.
  vehicle_ = object().GetComponentInParent<VehicleController>();
  if (!vehicle_) {
    log::Error("[Wheel] Parents without CarController");
    Destroy(this);
    return;
  }
  // 3. The physics wheel.
  physicsWheel_ = GetComponent<wf::PhysicsWheel>();
  if (physicsWheel_) {
    physicsWheel_->ConfigureSubsteps(kSubstepSpeedThreshold, kSubstepsBelow, kSubstepsAbove);
    // The road wheels under one track turn as one: one group per side of the vehicle.
    if (Track)
      physicsWheel_->linkGroup =
          vehicle_->transform().InverseTransformPoint(transform().Position()).x < 0.0f ? 0 : 1;
  } else
    log::Error("[Wheel] {0} without PhysicsWheel", object().Name());
  // 4. The damageable part.
  InitDamageObject();
  // 5. Visual parts that wobble with damage.
  viewChilds_.clear();
  if (WheelView)
    for (Transform* child : WheelView->transform().Children()) viewChilds_.emplace_back(&child->object());
  // 6. Reset handler. The wheel lives and dies with its vehicle, so it never unsubscribes;
  // the Ref guards the rare case of a wheel destroyed on its own.
  Ref<Wheel> self(this);
  vehicle_->ResetVehicleAction.Add([self] {
    if (Wheel* w = self.Get()) w->OnResetVehicle();
  });
}

void Wheel::SetMotorTorque(float motorTorque, bool forceSetTroque) {
  if (!(DriveWheel || forceSetTroque)) return;
  if (wf::PhysicsWheel* pw = physicsWheel_.Get()) pw->SetMotorTorque(motorTorque);
}

void Wheel::SetBrakeTorque(float brakeTorque) {
  if (wf::PhysicsWheel* pw = physicsWheel_.Get()) pw->SetBrakeTorque(MaxBrakeTorque * brakeTorque);
}

void Wheel::SetHandBrake(bool handBrake) {
  if (wf::PhysicsWheel* pw = physicsWheel_.Get())
    pw->SetBrakeTorque(HandBrakeWheel && handBrake ? MaxBrakeTorque : 0.0f);
}

void Wheel::SetSteerAngle(float steerAngle) {
  if (!IsSteeringWheel()) return;
  if (wf::PhysicsWheel* pw = physicsWheel_.Get()) pw->SetSteerAngle(SteerPercent * steerAngle);
}

float Wheel::RPM() const {
  const wf::PhysicsWheel* pw = physicsWheel_.Get();
  return pw ? pw->Rpm() : 0.0f;
}

float Wheel::Radius() const {
  const wf::PhysicsWheel* pw = physicsWheel_.Get();
  return pw ? pw->radius : 0.0f;
}

bool Wheel::IsGrounded() const {
  if (IsDead()) return false;
  const wf::PhysicsWheel* pw = physicsWheel_.Get();
  return pw && pw->IsGrounded();
}

bool Wheel::IsSteeringWheel() const { return !mathf::Approximately(SteerPercent, 0.0f); }

bool Wheel::HasForwardSlip() const {
  const wf::PhysicsWheel* pw = physicsWheel_.Get();
  return pw && currentForwardSlip_ > pw->forwardFriction.asymptoteSlip;
}

bool Wheel::HasSideSlip() const {
  const wf::PhysicsWheel* pw = physicsWheel_.Get();
  return pw && currentSidewaysSlip_ > pw->sidewaysFriction.asymptoteSlip;
}

float Wheel::CurrentMaxSlip() const { return std::fmax(currentForwardSlip_, currentSidewaysSlip_); }

const GroundConfig* Wheel::DefaultGroundConfig() const { return GroundDetection::GetDefaultGroundConfig(); }

const GroundConfig* Wheel::CurrentGroundConfig() const {
  return groundConfigOwner_ ? currentGroundConfig_ : nullptr;
}

void Wheel::SetCurrentGroundConfig(const GroundConfig* config, Component* owner) {
  if (!owner) config = nullptr;
  if (config == CurrentGroundConfig()) return;
  currentGroundConfig_ = config;
  groundConfigOwner_.Reset(config ? owner : nullptr);
  if (!config) return;
  if (wf::PhysicsWheel* pw = physicsWheel_.Get()) {
    pw->forwardFriction.stiffness = config->WheelStiffness;
    pw->sidewaysFriction.stiffness = config->WheelStiffness;
  }
}

void Wheel::ClearSlip() {
  currentForwardSlip_ = 0.0f;
  currentSidewaysSlip_ = 0.0f;
  slipNormalized_ = 0.0f;
}

void Wheel::FixedUpdate() {
  wf::PhysicsWheel* pw = physicsWheel_.Get();
  if (!pw) return;
  const GroundConfig* surface = nullptr;
  Component* surfaceOwner = nullptr;
  float targetTemperature = 0.0f;

  if (pw->GetGroundHit(hit_)) {
    currentForwardSlip_ = (currentForwardSlip_ + std::fabs(hit_.forwardSlip)) * 0.5f;
    currentSidewaysSlip_ = (currentSidewaysSlip_ + std::fabs(hit_.sidewaysSlip)) * 0.5f;
    hitPoint_ = hit_.point;

    const WheelFrictionCurve& fc = pw->forwardFriction;
    const WheelFrictionCurve& sc = pw->sidewaysFriction;
    const float forwardShare =
        mathf::Clamp01((currentForwardSlip_ - fc.extremumSlip) / (fc.asymptoteSlip - fc.extremumSlip));
    // The lateral share starts at the asymptote slip: a tyre carries lateral slip up to there
    // without it counting as a slide.
    const float sidewaysShare =
        mathf::Clamp01((currentSidewaysSlip_ - sc.asymptoteSlip) / (sc.asymptoteSlip - sc.extremumSlip));
    slipNormalized_ = std::fmax(forwardShare, sidewaysShare);

    Object* ground = hit_.collider ? &hit_.collider->object() : nullptr;
    if (IGroundEntity* entity = GroundDetection::GetGroundEntity(ground)) {
      surface = entity->GetGroundConfig(hit_.point);
      surfaceOwner = entity;
    }
    if (HasForwardSlip() || HasSideSlip()) targetTemperature = 1.0f;
  } else {
    hit_ = WheelHit{};
    ClearSlip();
  }
  if (!surface) {
    surface = GroundDetection::GetDefaultGroundConfig();
    surfaceOwner = GroundDetection::Instance();
  }
  SetCurrentGroundConfig(surface, surfaceOwner);

  const float dt = engine().GetTime().FixedDeltaTime();
  wheelTemperature_ = mathf::MoveTowards(wheelTemperature_, targetTemperature, TemperatureChangeSpeed * dt);
}

void Wheel::Update() {
  VehicleController* v = vehicle_.Get();
  if (!v || !v->VehicleIsVisible()) return;
  wf::PhysicsWheel* pw = physicsWheel_.Get();
  if (!pw) return;
  pw->GetWorldPose(position_, rotation_);
  if (Object* view = WheelView.Get()) view->transform().SetPositionAndRotation(position_, rotation_);
  if (Object* support = BrakeSupport.Get())
    support->transform().SetLocalRotation(Quat::AngleAxis(pw->SteerAngle(), Vec3::Up()));
}

void Wheel::SetDamage(float damage) {
  damage = GetClampedDamage(damage);
  MoveableDO::SetDamage(damage);
  // The wobble accumulates over hits, also on a dead wheel.
  if (initHealth_ == 0.0f) return;
  const float angle = MaxVisualDamageAngle * damage / initHealth_;
  const Quat turn = Quat::AngleAxis(angle, Vec3::Up());
  for (const auto& child : viewChilds_)
    if (Object* c = child.Get()) c->transform().SetLocalRotation(c->transform().LocalRotation() * turn);
}

void Wheel::DoDeath() {
  MoveableDO::DoDeath();
  ClearSlip();
  hit_ = WheelHit{};
  SetEnabled(false);
  wf::PhysicsWheel* pw = physicsWheel_.Get();
  // The loose wheel leaves with the speed the body had at its place, not from a standstill.
  Vec3 velocity, angular;
  if (VehicleController* v = vehicle_.Get())
    if (RigidBody* rb = v->RB()) {
      velocity = rb->GetPointVelocity(transform().Position());
      angular = rb->AngularVelocity();
    }
  if (pw) pw->SetEnabled(false);
  knockedOff_ = {};
  if (Transform* p = transform().Parent()) knockedOff_.parent = &p->object();
  knockedOff_.localPosition = transform().LocalPosition();
  knockedOff_.localRotation = transform().LocalRotation();
  transform().SetParent(nullptr, true);
  Object* view = WheelView.Get();
  MeshCollider* mc = view ? view->GetComponentInChildren<MeshCollider>(true) : nullptr;
  if (!mc && view) {
    // Without an authored collider the loose wheel takes the hull of the tyre it draws, so
    // that it lands and rolls on the road instead of falling through the world.
    if (MeshFilter* mf = view->GetComponentInChildren<MeshFilter>(true); mf && mf->SharedMesh()) {
      mc = mf->object().AddComponent<MeshCollider>();
      mc->SetConvex(true);
      knockedOff_.colliderAdded = true;
    }
  }
  if (mc) {
    knockedOff_.collider = mc;
    knockedOff_.colliderWasOn = knockedOff_.colliderAdded ? false : mc->Enabled();
    // A collider authored without a mesh takes the one its object draws.
    if (!mc->SharedMesh())
      if (MeshFilter* mf = mc->GetComponent<MeshFilter>()) mc->SetMesh(mf->SharedMesh());
    mc->SetEnabled(true);
  } else {
    // Nothing drawn either: a ball of the tyre's radius at the wheel's centre.
    Object& at = view ? *view : object();
    SphereCollider* ball = at.AddComponent<SphereCollider>();
    ball->SetRadius(pw ? std::fmax(pw->radius, 0.01f) : 0.3f);
    if (!view && pw) ball->SetCenter(pw->center);
    knockedOff_.collider = ball;
    knockedOff_.colliderAdded = true;
  }
  RigidBody* body = object().AddComponent<RigidBody>();
  knockedOff_.body = body;
  body->SetMass(pw ? pw->mass : 20.0f);
  body->SetVelocity(velocity);
  body->SetAngularVelocity(angular);
}

void Wheel::Revive() {
  MoveableDO::Revive();
  Object* parent = knockedOff_.parent.Get();
  if (!parent) return;  // never knocked off
  // Off the physics world now; the components go at the end of the frame.
  if (RigidBody* body = knockedOff_.body.Get()) {
    body->SetEnabled(false);
    Destroy(body);
  }
  if (Collider* c = knockedOff_.collider.Get()) {
    c->SetEnabled(knockedOff_.colliderWasOn);
    if (knockedOff_.colliderAdded) Destroy(c);
  }
  transform().SetParent(&parent->transform(), false);
  transform().SetLocalPosition(knockedOff_.localPosition);
  transform().SetLocalRotation(knockedOff_.localRotation);
  knockedOff_ = {};
  ClearSlip();
  SetEnabled(true);
  if (wf::PhysicsWheel* pw = physicsWheel_.Get()) pw->SetEnabled(true);
}

void Wheel::OnResetVehicle() {
  ClearSlip();
  SetCurrentGroundConfig(GroundDetection::GetDefaultGroundConfig(), GroundDetection::Instance());
}

}  // namespace wf
