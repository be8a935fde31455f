/*
 * Ties each rendering asset and component name to the class that stands behind it in the type
 * registry. The name "Mesh" goes to a local subclass that reads a generator description through
 * VisitFields and, in OnLoaded, builds from it and takes on the result. OnLoaded therefore needs
 * the description to be read already.
 */
#include "platform/render/render_types.h"

#include "platform/geometry/mesh_generators.h"
#include "platform/render/auto_rotate.h"
#include "platform/render/camera.h"
#include "platform/render/environment.h"
#include "platform/render/gltf_model.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"
#include "platform/render/texture.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/fields.h"
#include "platform/scene/registry.h"

namespace wf {
namespace {

// A mesh asset authored as a generator description: { "type": "Mesh", "generator": "box" }.
class GeneratedMesh : public Mesh {
 public:
  void VisitFields(FieldVisitor& f) override { desc_.VisitFields(f); }
  bool OnLoaded(std::string& error) override {
    auto built = meshgen::Build(desc_, &error);
    if (!built) return false;
    // The assignment below overwrites the whole Mesh part of this object, base classes included,
    // so the path is copied out first and put back afterwards. Only desc_ lies outside that part
    // and survives by itself.
    const std::string path = Path();
    static_cast<Mesh&>(*this) = *built;
    SetPath(path);
    return true;
  }

 private:
  meshgen::MeshDesc desc_;
};

}  // namespace

void RegisterRenderTypes(TypeRegistry& registry) {
  registry.Asset<GeneratedMesh>("Mesh");
  registry.Asset<Material>("Material");
  registry.Asset<Texture>("Texture");
  RegisterGltfLoaders(registry);
  registry.Component<MeshFilter>("MeshFilter");
  registry.Component<MeshRenderer>("MeshRenderer");
  registry.Component<Light>("Light");
  registry.Component<Camera>("Camera");
  registry.Component<Environment>("Environment");
  registry.Component<ParticleSystem>("ParticleSystem");
  registry.Component<TrailRenderer>("TrailRenderer");
  registry.Component<Terrain>("Terrain");
  registry.Component<AutoRotate>("AutoRotate");
}

}  // namespace wf
