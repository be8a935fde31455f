// A glTF model read node by node, for things built from named parts (a car's body, wheels,
// lamps and doors): each named node keeps its own mesh instead of being merged into one.
// The same checks as LoadGltfModel apply; the file is refused whole when any part is bad.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/math/vec.h"
#include "platform/render/gltf_model.h"

namespace wf {

struct GltfNode {
  std::string name;
  /// The node's origin in the model's space (ours: x mirrored, as for LoadGltfModel).
  Vec3 origin;
  /// The node's own mesh in the model's space (its transform and its parents' applied; its
  /// children not included); nullptr for a node without a mesh.
  std::shared_ptr<GltfModel> mesh;
  /// The node's string extras ({"extras": {"hinge": "front"}}), by key.
  std::vector<std::pair<std::string, std::string>> extras;

  /// The extra named `key`, or "" when there is none.
  std::string Extra(const std::string& key) const;
};

/// Every named node of the default scene, in file order. Empty with `error` set
/// ("<displayName>: <why>") when the file is missing or bad.
std::vector<GltfNode> LoadGltfNodes(const std::string& fullPath, const std::string& displayName,
                                    std::string& error);

}  // namespace wf
