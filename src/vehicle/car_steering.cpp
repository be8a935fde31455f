// CarController, steering: the steering angle from the control source, limited by speed and
// moved at a rate read from curves; the drift aid (counter-steer and yaw nudge), the spin aid
// at walking pace, and the cabin's steering-wheel model.
//
// Angles are degrees, positive to the right (clockwise seen from above); the rigid body's
// angular velocity is rad/s about the world axes, and a positive y turns the nose right.
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

void CarController::InitSteering() {
  SteeringWheels_.clear();
  for (const Ref<Wheel>& w : Wheels)
    if (w && w->IsSteeringWheel()) SteeringWheels_.push_back(w);
}

float CarController::HorizontalControl() const {
  const ICarControl* control = CarControl();
  return control ? control->Horizontal() : 0.0f;
}

void CarController::StepSteering() {
  const float dt = engine().GetTime().FixedDeltaTime();
  const float speed = CurrentSpeed();
  const float driftAngle = VelocityAngle();
  const float absDrift = std::fabs(driftAngle);
  const float maxAngle = Steer.MaxSteerAngle;

  // 1-2. Drift aid while sliding forwards at an angle; spin aid at walking pace.
  float counterSteer = 0.0f;
  bool driftMode = false;
  if (absDrift > 5.0f && absDrift < Steer.MaxVelocityAngleForHelp && speed > Steer.MinSpeedForHelp &&
      currentGear_ >= 1) {
    for (const Ref<Wheel>& w : SteeringWheels_) {
      if (w && w->IsGrounded()) {
        HelpAngularVelocity();
        break;
      }
    }
    counterSteer = mathf::Clamp(driftAngle * Steer.HelpDriftIntensity, -maxAngle, maxAngle);
    driftMode = true;
  } else if (speed < Steer.MinSpeedForHelp && CurrentAcceleration > 0.0f && CurrentBrake > 0.0f) {
    if (RigidBody* rb = RB()) {
      Vec3 w = rb->AngularVelocity();
      w.y = Steer.HandBrakeAngularHelp * HorizontalControl();
      rb->SetAngularVelocity(w);
    }
  }

  // 3-5. Target within the range the speed allows (the full range when slow or reversing).
  const float speedFactor = Steer.SteerLimitCurve.Evaluate(speed);
  const float rangeFactor = Steer.EnableSteerLimit && speed >= 1.0f && absDrift < 90.0f ? speedFactor : 1.0f;
  const float target =
      mathf::Clamp(counterSteer + HorizontalControl() * maxAngle * rangeFactor, -maxAngle, maxAngle);

  // 6-8. Rate from the gap between drift angle and target; the speed factor scales it.
  const float gap = absDrift - std::fabs(target);
  const Curve& rateCurve = driftMode && absDrift - std::fabs(CurrentSteerAngle) <= gap
                               ? Steer.SteerChangeSpeedFromVelocity
                               : Steer.SteerChangeSpeedToVelocity;
  const float rate = rateCurve.Evaluate(gap);
  CurrentSteerAngle = mathf::MoveTowards(CurrentSteerAngle, target, speedFactor * rate * dt);

  // 9.
  for (const Ref<Wheel>& w : SteeringWheels_)
    if (w) w->SetSteerAngle(CurrentSteerAngle);
}

void CarController::HelpAngularVelocity() {
  RigidBody* rb = RB();
  if (!rb) return;
  Vec3 w = rb->AngularVelocity();
  const float nudge = Steer.AngularHelperCurve.Evaluate(std::fabs(VelocityAngle()));
  const float input = HorizontalControl();
  float gain;
  if (InHandBrake())
    gain = Steer.HandBrakeAngularHelp;
  else if (input * w.y >= 0.0f)
    gain = Steer.PositiveChangeIntensity.Evaluate(std::fabs(w.y));
  else
    gain = Steer.OppositeChangeIntensity.Evaluate(std::fabs(w.y));
  w.y += nudge * input * gain;
  rb->SetAngularVelocity(w);
}

void CarController::StepSteerWheelModel() {
  if (!SteerWheel) return;
  const float turn =
      Steer.MaxSteerAngle != 0.0f ? CurrentSteerAngle / Steer.MaxSteerAngle * SteerWheelMaxAngle : 0.0f;
  const Quat tilt = Quat::AngleAxis(SteerWheelStartXAngle, Vec3::Right());
  const Quat spin = Quat::AngleAxis(turn, Vec3::Back());
  SteerWheel->transform().SetLocalRotation(tilt * spin);
}

}  // namespace wf
