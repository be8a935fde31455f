// Base of every per-player component of the player rig (input controller, follow camera,
// dashboard): it becomes useful once bound to a vehicle with Initialize.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class VehicleController;
class CarController;

class InitializePlayer : public Component {
 public:
  // Authored.
  /// Vehicle to bind to at creation, so a rig placed in a scene by hand works on its own.
  Ref<VehicleController> TargetVehicle;

  // Run time.
  /// The bound vehicle.
  Ref<VehicleController> Vehicle;
  /// The bound vehicle when it is a car, otherwise empty.
  Ref<CarController> Car;
  /// Whether the last binding succeeded.
  bool IsInitialized = false;

  /// Binds to a vehicle; false (with one logged error) when it is absent. Overrides run this
  /// base binding as part of their own.
  virtual bool Initialize(VehicleController* vehicle);

  /// Binds to TargetVehicle when it is set. Subclasses with a creation step of their own
  /// (the input controller, the camera, the dashboard) replace it.
  void Awake() override;
  void VisitFields(FieldVisitor& f) override;
};

}  // namespace wf
