#include "vehicle/bike_balance.h"

#include <cmath>

#include "core/driving_level.h"
#include "damage/detachable_object.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {}  // namespace

void BikeBalance::VisitFields(FieldVisitor& f) {
  f("RollStiffness", RollStiffness);
  f("RollDamping", RollDamping);
  f("MaxRollTorque", MaxRollTorque);
  f("MaxLeanAngle", MaxLeanAngle);
  f("LeanRate", LeanRate);
  f("FallAngle", FallAngle);
  f("FallTime", FallTime);
  f("MaxSteerAngle", MaxSteerAngle);
  f("MaxLateralAcceleration", MaxLateralAcceleration);
  f("SteerRate", SteerRate);
  f("Fork", Fork);
  f("Rider", Rider);
}

float BikeBalance::BalancingLean(float speed, float yawRate, float g) {
  if (!(g > 0.0f) || !std::isfinite(speed) || !std::isfinite(yawRate)) return 0.0f;
  // Centripetal acceleration v·ω against gravity: the lean at which their moments about the
  // tyre contacts cancel.
  return std::atan2(speed * yawRate, g) * kRad2Deg;
}

float BikeBalance::SteerLimit(float speed, float wheelbase, float maxSteerAngle, float lateralAcceleration) {
  const float lock = std::fmax(maxSteerAngle, 0.0f);
  const float v2 = speed * speed;
  if (!(wheelbase > 0.0f) || !(lateralAcceleration > 0.0f) || !(v2 > 0.0f)) return lock;
  // A turn of radius wheelbase / tan(steer) at speed v asks for v² · tan(steer) / wheelbase.
  return std::fmin(lock, std::atan(lateralAcceleration * wheelbase / v2) * kRad2Deg);
}

float BikeBalance::LeanOf(const Quat& rotation) {
  const Vec3 right = rotation * Vec3::Right();
  const Vec3 up = rotation * Vec3::Up();
  return std::atan2(-right.y, up.y) * kRad2Deg;
}

void BikeBalance::Awake() {
  // Outside a driving level (the showroom) the bike is on display, not ridden.
  if (!IsDrivingLevel(engine())) {
    SetEnabled(false);
    return;
  }
  car_ = object().GetComponent<CarController>();
  if (!car_) {
    log::Error("[{0}] BikeBalance without CarController", object().Name());
    Destroy(this);
    return;
  }
  // The wheelbase: the steered wheels' mean distance along the bike from the others'.
  float front = 0.0f, rear = 0.0f;
  int nFront = 0, nRear = 0;
  for (const Ref<Wheel>& w : car_->Wheels) {
    if (!w) continue;
    const float z = car_->transform().InverseTransformPoint(w->transform().Position()).z;
    if (w->IsSteeringWheel()) {
      front += z;
      ++nFront;
    } else {
      rear += z;
      ++nRear;
    }
  }
  wheelbase_ = nFront > 0 && nRear > 0 ? std::fabs(front / nFront - rear / nRear) : 0.0f;
  if (Fork) forkRest_ = Fork->transform().LocalRotation();
  riderWasLoose_ = RiderThrown();
  // The balance lives and dies with its bike; the Ref guards a component removed on its own.
  Ref<BikeBalance> self(this);
  car_->ResetVehicleAction.Add([self] {
    if (BikeBalance* b = self.Get()) b->OnResetVehicle();
  });
}

bool BikeBalance::RiderThrown() const {
  const DetachableObject* rider = Rider.Get();
  return rider && (rider->IsLoose() || rider->IsDetached());
}

void BikeBalance::OnResetVehicle() {
  fallen_ = false;
  downTimer_ = 0.0f;
  targetLean_ = 0.0f;
  steer_ = 0.0f;
  // A rider already lost stays lost; only a new throw counts as a fall.
  riderWasLoose_ = RiderThrown();
}

void BikeBalance::SetSteerInput(float input) {
  steerInput_ = input;
  steerInputFrame_ = engine().GetTime().FrameCount();
}

void BikeBalance::FixedUpdate() {
  CarController* car = car_.Get();
  RigidBody* rb = car ? car->RB() : nullptr;
  if (!rb) return;
  const float dt = engine().GetTime().FixedDeltaTime();
  const Quat rotation = rb->Rotation();
  lean_ = LeanOf(rotation);

  // Steering: the rider's input within the lock the speed allows.
  const float speed = car->CurrentSpeed();
  const ICarControl* control = car->CarControl();
  float input = control ? control->Horizontal() : 0.0f;
  // A steering input handed in this frame or the last one stands in for the control source's.
  if (steerInputFrame_ >= 0 && engine().GetTime().FrameCount() - steerInputFrame_ <= 1) input = steerInput_;
  input = std::isfinite(input) ? mathf::Clamp(input, -1.0f, 1.0f) : 0.0f;
  const float lock = SteerLimit(speed, wheelbase_, MaxSteerAngle, MaxLateralAcceleration * SurfaceGrip());
  steer_ = mathf::MoveTowards(steer_, input * lock, SteerRate * dt);
  for (const Ref<Wheel>& w : car->SteeringWheels())
    if (w) w->SetSteerAngle(steer_);
  // The car's own angle follows, so what reads it (dashboard, telemetry, the next step's
  // steering) sees the angle the wheel has.
  car->CurrentSteerAngle = steer_;

  // Down: leaned over too far for a moment, or the rider is off.
  const bool thrown = RiderThrown();
  if (thrown && !riderWasLoose_) fallen_ = true;
  riderWasLoose_ = thrown;
  // The time beyond the fall angle winds down rather than restarting when the bike dips back
  // under it, so a bike bouncing on its side still counts as down.
  if (std::fabs(lean_) > FallAngle) {
    downTimer_ += dt;
    if (downTimer_ >= FallTime) fallen_ = true;
  } else {
    downTimer_ = std::fmax(downTimer_ - dt, 0.0f);
  }
  if (fallen_) return;

  // The lean that balances the turn being made; upright with no wheel on the ground.
  const Vec3 up = rotation * Vec3::Up();
  float desired = 0.0f;
  if (car->VehicleIsGrounded() && up.y > 0.0f) {
    const float g = Physics::Gravity().Magnitude();
    desired = mathf::Clamp(BalancingLean(speed * car->VehicleDirection(), rb->AngularVelocity().y, g),
                           -MaxLeanAngle, MaxLeanAngle);
  }
  targetLean_ = mathf::MoveTowards(targetLean_, desired, LeanRate * dt);

  // PD torque about the forward axis. A positive turn about forward lifts the right side, so
  // leaning right is a negative rate and needs a negative torque.
  const Vec3 forward = rotation * Vec3::Forward();
  const float leanRate = -Vec3::Dot(rb->AngularVelocity(), forward);
  const float error = (targetLean_ - lean_) * kDeg2Rad;
  const float torque =
      mathf::Clamp(RollStiffness * error - RollDamping * leanRate, -MaxRollTorque, MaxRollTorque);
  rb->AddTorque(forward * -torque);
}

float BikeBalance::SurfaceGrip() const {
  const CarController* car = car_.Get();
  float grip = 1.0f;
  bool any = false;
  if (car)
    for (const Ref<Wheel>& w : car->Wheels)
      if (w && w->IsGrounded() && w->PhysicsWheel()) {
        const float s = w->PhysicsWheel()->sidewaysFriction.stiffness;
        grip = any ? std::fmin(grip, s) : s;
        any = true;
      }
  return any ? mathf::Clamp(grip, 0.0f, 1.0f) : 1.0f;
}

void BikeBalance::Update() {
  if (Object* fork = Fork.Get())
    fork->transform().SetLocalRotation(forkRest_ * Quat::AngleAxis(steer_, Vec3::Up()));
}

}  // namespace wf
