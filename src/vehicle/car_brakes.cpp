// CarController, brakes: hand brake, both-pedal braking and the foot brake, anti-locked on
// the cars that have it.
#include <cmath>

#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

namespace {

/// Foot brake torque for a wheel: the pedal's share, held under the tyre's grip by the
/// anti-lock.
float AntiLockedTorque(Wheel& w, float pedal, AntiLock& abs, float dt) {
  AntiLockWheel in;
  in.requestedTorque = w.MaxBrakeTorque * pedal;
  const wf::PhysicsWheel* pw = w.PhysicsWheel();
  if (!pw) return in.requestedTorque;
  const WheelHit hit = w.GetHit();
  in.grounded = w.IsGrounded();
  in.load = hit.force;
  in.peakFriction = pw->forwardFriction.extremumValue * pw->forwardFriction.stiffness;
  in.peakSlip = pw->forwardFriction.extremumSlip;
  in.slip = hit.forwardSlip;
  in.radius = w.Radius();
  // The ground's speed along the wheel, from the slip and the tread: slip × max(v, 1) = tread − v.
  const float tread = w.RPM() / 60.0f * 6.2831853f * in.radius;
  float road = tread / (1.0f + in.slip);
  if (std::fabs(road) < 1.0f) road = tread - in.slip;
  in.roadSpeed = in.grounded ? std::fabs(road) : 0.0f;
  return abs.Modulate(in, dt);
}

}  // namespace

void CarController::StepBrakes() {
  StepFootAndHandBrakes();
  // A skid-steered machine too fast for the turn it is asked for is held back.
  if (skidSlowingBrake_ > 0.0f)
    for (const Ref<Wheel>& w : DriveWheels_)
      if (w && w->PhysicsWheel()) {
        wf::PhysicsWheel& pw = *w->PhysicsWheel();
        pw.SetBrakeTorque(pw.BrakeTorque() + skidSlowingBrake_);
      }
  // Rolling resistance on top, from the static share of the weight each wheel carries (a
  // torque that changes with every bump would keep a parked vehicle from ever resting).
  if (!(RollingResistance > 0.0f) || Wheels.empty()) return;
  const RigidBody* rb = RB();
  if (!rb) return;
  const float load = rb->Mass() * Physics::Gravity().Magnitude() / static_cast<float>(Wheels.size());
  for (const Ref<Wheel>& w : Wheels)
    if (w && w->PhysicsWheel()) {
      wf::PhysicsWheel& pw = *w->PhysicsWheel();
      pw.SetBrakeTorque(pw.BrakeTorque() + RollingResistance * load * w->Radius());
    }
}

void CarController::StepFootAndHandBrakes() {
  if (antiLock_.size() != Wheels.size()) antiLock_.assign(Wheels.size(), AntiLock{});
  if (InHandBrake()) {
    // Hand-brake wheels get their full brake torque, every other wheel none.
    for (size_t i = 0; i < Wheels.size(); ++i)
      if (Wheel* w = Wheels[i].Get()) {
        w->SetHandBrake(true);
        antiLock_[i].Reset();
      }
    return;
  }
  const bool brakeStand = CurrentAcceleration > 0.0f && CurrentBrake > 0.0f;
  const float dt = engine().GetTime().FixedDeltaTime();
  for (size_t i = 0; i < Wheels.size(); ++i) {
    Wheel* w = Wheels[i].Get();
    if (!w) continue;
    // Both pedals: the driven wheels keep pulling, the others brake (a brake stand).
    const float pedal = brakeStand && w->DriveWheel ? 0.0f : CurrentBrake;
    if (!AntiLockBrakes || pedal <= 0.0f || w->MaxBrakeTorque <= 0.0f) {
      w->SetBrakeTorque(pedal);
      if (pedal <= 0.0f) antiLock_[i].Reset();
      continue;
    }
    w->SetBrakeTorque(AntiLockedTorque(*w, pedal, antiLock_[i], dt) / w->MaxBrakeTorque);
  }
}

}  // namespace wf
