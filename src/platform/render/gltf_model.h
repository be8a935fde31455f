// Models players bring as glTF 2.0 files (.gltf with embedded or neighbouring buffers, or
// .glb). A model becomes one Mesh: every mesh node of its scene is placed by its node
// transform and merged, one submesh per material, so a MeshFilter names the file like any
// other mesh and a vehicle body made from it dents like a generated one.
//
// The model's materials (and their base colour textures) are registered beside it as
// "<file>#material<N>", N being the submesh they draw, so a renderer's "Materials" can
// name them: { "Mesh": "models/crate.gltf" } with { "Materials": ["models/crate.gltf#material0"] }.
//
// The file's right-handed space (+y up, the model facing +z) becomes ours by mirroring x,
// so the model faces +z here too. Missing normals give flat faces, as the format asks.
// Left out (with a warning where it matters): skins, morph targets and animations (the rest
// pose is drawn), texture coordinate sets other than the first, alpha cut-outs (drawn
// opaque). The browser build has no glTF library: there the loader refuses every file.
//
// Files are outside input: every index, accessor, buffer view and size is checked, and
// external files are read only from the model's own folder (no absolute paths, no "..", no
// network addresses). A bad file is refused with a message naming it; nothing is half-loaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/mesh.h"

namespace wf {

class AssetStore;
class Material;
class Texture;
class TypeRegistry;

class GltfModel : public Mesh {
 public:
  /// One material per submesh, in submesh order.
  const std::vector<std::shared_ptr<Material>>& Materials() const { return materials_; }
  /// The decoded base colour textures the materials use.
  const std::vector<std::shared_ptr<Texture>>& Textures() const { return textures_; }

  /// Path under which material `submesh` is registered: "<path>#material<submesh>".
  static std::string MaterialPath(const std::string& modelPath, int submesh);

 private:
  friend std::shared_ptr<GltfModel> LoadGltfModel(const std::string&, const std::string&, std::string&);
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<std::shared_ptr<Texture>> textures_;
};

/// Loads a model from a file; `displayName` names it in messages. nullptr with `error` set
/// ("<displayName>: <why>") when the file is missing or bad.
std::shared_ptr<GltfModel> LoadGltfModel(const std::string& fullPath, const std::string& displayName,
                                         std::string& error);

/// Registers the ".gltf" and ".glb" file loaders with the asset store.
void RegisterGltfLoaders(TypeRegistry& registry);

}  // namespace wf
