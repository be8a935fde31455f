#include "vehicle/trailer_controller.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {

void TrailerController::VisitFields(FieldVisitor& f) {
  VehicleController::VisitFields(f);
  f("TrailerConnectorPosition", TrailerConnectorPosition);
  f("TrailerSupportObject", TrailerSupportObject);
  f("ConnectedSupportPosition", ConnectedSupportPosition);
  f("DisconnectedSupportPosition", DisconnectedSupportPosition);
  f("ConnectSpeed", ConnectSpeed);
  f("JointConfig", JointConfig);
}

void TrailerController::Awake() {
  VehicleController::Awake();
  if (!TrailerSupportObject) log::Error("[{0}] trailer without TrailerSupportObject", object().Name());
  supportTargetPos_ = DisconnectedSupportPosition;
}

void TrailerController::ConnectVehicle(CarController* car) {
  CarController* previous = connectedToCar_.Get();
  connectedToCar_ = car;
  TrailerLightingHooks& lights = engine().Statics<TrailerLightingHooks>();
  if (previous) {
    if (lights.setAdditionalLighting) lights.setAdditionalLighting(*previous, nullptr);
    if (lights.switchOffAllLights) lights.switchOffAllLights(*this);
  }
  if (car) {
    CreateJoint();
    if (lights.setAdditionalLighting) lights.setAdditionalLighting(*car, this);
  }
  supportTargetPos_ = car ? ConnectedSupportPosition : DisconnectedSupportPosition;
}

void TrailerController::CreateJoint() {
  CarController* car = connectedToCar_.Get();
  if (!car) return;
  Transform& self = transform();
  Transform& carT = car->transform();
  const Vec3 ownPoint =
      TrailerConnectorPosition ? TrailerConnectorPosition->transform().Position() : self.Position();
  const Vec3 carPoint =
      car->TrailerConnectorPosition ? car->TrailerConnectorPosition->transform().Position() : carT.Position();

  ConfigurableJoint* joint = object().AddComponent<ConfigurableJoint>();
  couplingJoint_ = joint;
  joint->SetConnectedBody(car->RB());
  joint->SetAutoConfigureConnectedAnchor(false);
  joint->SetConnectedAnchor(carT.InverseTransformPoint(carPoint));
  joint->SetAnchor(self.InverseTransformPoint(ownPoint));

  // The joint's frame is built in the car's orientation, so its rest pose (all angles 0) is
  // the trailer lined up behind the car whatever angle it stands at when coupled: the authored
  // axes, read in the car's orientation, are handed over in the trailer's own space.
  const Quat toTrailer = self.Rotation().Conjugate() * carT.Rotation();
  joint->SetAxis(toTrailer * JointConfig.Axis);
  joint->SetSecondaryAxis(toTrailer * Vec3::Up());

  joint->SetXMotion(JointConfig.XMotion);
  joint->SetYMotion(JointConfig.YMotion);
  joint->SetZMotion(JointConfig.ZMotion);
  joint->SetAngularXMotion(JointConfig.AngularXMotion);
  joint->SetAngularYMotion(JointConfig.AngularYMotion);
  joint->SetAngularZMotion(JointConfig.AngularZMotion);
  joint->SetHighAngularXLimit(SoftJointLimit{JointConfig.HighAngularXLimit, 0, 0});
  joint->SetLowAngularXLimit(SoftJointLimit{JointConfig.LowAngularXLimit, 0, 0});
  joint->SetAngularYLimit(SoftJointLimit{JointConfig.AngularYLimit, 0, 0});
  joint->SetAngularZLimit(SoftJointLimit{JointConfig.AngularZLimit, 0, 0});

  // The slack: the joint starts as long as the gap and the physics steps pull it in.
  joint->SetLinearLimit(SoftJointLimit{Vec3::Distance(carPoint, ownPoint), 0, 0});
  joint->SetLinearLimitSpring(SoftJointLimitSpring{kLimitSpring, 0});

  joint->SetBreakForce(JointConfig.BrakeForce);
  joint->SetBreakTorque(JointConfig.BreakTorque);
  joint->SetEnableCollision(false);
}

void TrailerController::FixedUpdate() {
  VehicleController::FixedUpdate();
  const float dt = engine().GetTime().FixedDeltaTime();

  // Support leg.
  if (TrailerSupportObject) {
    Transform& leg = TrailerSupportObject->transform();
    if (leg.LocalPosition() != supportTargetPos_)
      leg.SetLocalPosition(Vec3::MoveTowards(leg.LocalPosition(), supportTargetPos_, kSupportSpeed * dt));
  }

  // A broken joint is removed from the world at once and destroyed at the end of the frame;
  // either way it no longer couples anything.
  ConfigurableJoint* joint = couplingJoint_.Get();
  if (joint && joint->IsBroken()) joint = nullptr;
  if (!joint && connectedToCar_) {
    // Uncouple through the car so its state, the camera and the lamps follow as after a
    // command.
    connectedToCar_->TryConnectDisconnectTrailer();
  }
  if (joint && !connectedToCar_) {
    joint->SetEnabled(false);
    Destroy(joint);
    couplingJoint_ = nullptr;
    joint = nullptr;
  }
  if (!joint) couplingJoint_ = nullptr;

  float torque = 0.0f;
  float brake = 0.0f;
  if (joint && joint->LinearLimit().limit > 0.0f) {
    SoftJointLimit limit = joint->LinearLimit();
    limit.limit = limit.limit < kSlackSnap ? 0.0f : mathf::Lerp(limit.limit, 0.0f, dt * ConnectSpeed);
    joint->SetLinearLimit(limit);
    torque = kTowTorque;
  } else if (CarController* car = connectedToCar_.Get()) {
    brake = car->CurrentBrake;
    torque = car->CurrentGear() == 0 ? 0.0f : kTowTorque;
  }
  for (const Ref<Wheel>& w : Wheels) {
    if (!w) continue;
    w->SetMotorTorque(torque, true);
    w->SetBrakeTorque(brake);
  }
}

}  // namespace wf
