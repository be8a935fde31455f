// Turns a glTF car (its named nodes) and its car.json into a vehicle template: the rig a
// built-in car has for what a model cannot say (sounds, effects, steering feel, damage
// tuning), and objects made from the model's nodes: the body that dents with a collider made
// from its hull, wheels placed at their nodes' centres and sized by their meshes, lamps,
// glass, detachable parts on their hinges and the driver's seat.
//
// Nodes by name: "body" and "wheel.<axle><L|R>" (at least FL, FR, RL, RR) are required;
// "headlamp.*", "taillamp.*", "brakelamp.*", "reverselamp.*", "indicator.<FL|FR|RL|RR>",
// "glass.<name>", "part.<name>" (node extra "hinge": front, rear, left, right, top or
// bottom) and "seat.driver" are optional. Other nodes are drawn as part of the body.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/gltf_nodes.h"
#include "session/user_car_config.h"

namespace wf {

class AssetStore;
class Material;

struct UserCarBuild {
  /// The template's root object.
  nlohmann::json root;
  /// The materials the paint slots name (the showroom colours them).
  std::vector<std::shared_ptr<Material>> paint;
  /// The materials the rim paint slots name.
  std::vector<std::shared_ptr<Material>> rims;
};

/// Builds car `name` from its nodes, reusing `rig` (a built-in car template's root) for
/// what the model does not describe. Meshes and materials are registered in `store` under
/// "usercars/<name>/...". false with `why` when a required node is missing or a mesh is out
/// of size.
bool BuildUserCar(AssetStore& store, const std::string& name, std::vector<GltfNode> nodes,
                  const UserCarConfig& config, const nlohmann::json& rig, UserCarBuild& out,
                  std::string& why);

}  // namespace wf
