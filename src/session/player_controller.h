// The root of the player rig: binding it binds the rig's listed per-player components, in
// list order, to the same vehicle.
#pragma once

#include <vector>

#include "vehicle/initialize_player.h"

namespace wf {

class PlayerController : public InitializePlayer {
 public:
  // Authored.
  /// The rig's per-player components bound along with the root, in this order.
  std::vector<Ref<InitializePlayer>> InitializeObjects;

  /// Binds the root, then every entry of InitializeObjects. When the vehicle is absent the
  /// rig destroys its own object (at the end of the frame) and returns false.
  bool Initialize(VehicleController* vehicle) override;
  void VisitFields(FieldVisitor& f) override;
};

}  // namespace wf
