// CarController, hitch: the trigger zone around the coupling point and the couple/uncouple
// command. The trailer builds and releases the joint itself (trailer_controller.cpp).
#include "core/action_extentions.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/car_controller.h"
#include "vehicle/trailer_controller.h"

namespace wf {

void CarController::OnTriggerEnter(Collider& other) {
  if (!TrailerConnectorMask.Contains(other.object().Layer())) return;
  RigidBody* body = other.AttachedRigidbody();
  if (!body) return;
  canConnectTrailer_ = true;
  nearestTrailer_ = body->object().GetComponent<TrailerController>();
}

void CarController::OnTriggerExit(Collider& other) {
  // While towing, the coupling collider leaving the zone (the trailer swinging out in a turn)
  // must not forget the trailer.
  if (connectedTrailer_) return;
  if (!TrailerConnectorMask.Contains(other.object().Layer())) return;
  nearestTrailer_ = nullptr;
  canConnectTrailer_ = false;
}

void CarController::TryConnectDisconnectTrailer() {
  if (!connectedTrailer_ && !nearestTrailer_) return;
  if (TrailerController* towed = connectedTrailer_.Get()) {
    towed->ConnectVehicle(nullptr);
    connectedTrailer_ = nullptr;
  } else {
    connectedTrailer_ = nearestTrailer_;
    connectedTrailer_->ConnectVehicle(this);
  }
  ActionExtentions::SafeInvoke(OnConnectTrailer);
}

}  // namespace wf
