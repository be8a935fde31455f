#include "platform/render/renderer.h"

#include "platform/log/log.h"
#include "platform/render/render_world.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

void Renderer::SetSharedMaterials(std::vector<AssetRef<Material>> m) {
  materials_ = std::move(m);
  ownCopies_ = false;
}

void Renderer::SetSharedMaterial(AssetRef<Material> m) {
  if (materials_.empty()) materials_.resize(1);
  materials_[0] = std::move(m);
  ownCopies_ = false;
}

std::vector<AssetRef<Material>> Renderer::GetMaterials() {
  if (!ownCopies_) {
    for (auto& m : materials_)
      if (m) m = m->Clone();
    ownCopies_ = true;
  }
  return materials_;
}

AssetRef<Material> Renderer::GetMaterial() {
  auto all = GetMaterials();
  return all.empty() ? nullptr : all[0];
}

void Renderer::VisitFields(FieldVisitor& f) {
  f("Materials", materials_);
  f("CastShadows", castShadows);
  f("ReceiveShadows", receiveShadows);
}

void Renderer::OnEnable() { ListAdd(WorldOf(engine()).renderers, this); }

void Renderer::OnDisable() {
  ListRemove(WorldOf(engine()).renderers, this);
  visible_ = false;
  visiblePass_ = 0;
}

bool Renderer::IsVisible() const {
  if (!IsActiveAndEnabled()) return false;
  const RenderWorld& w = WorldOf(engine());
  if (visiblePass_ != w.visibilityPass) {
    visible_ = w.visibilityPass != 0 && VisibleToAnyCamera(w, WorldBounds(), object().Layer());
    visiblePass_ = w.visibilityPass;
  }
  return visible_;
}

AssetRef<Mesh> MeshFilter::GetMesh() {
  if (mesh_ && !own_) {
    mesh_ = mesh_->Clone();
    own_ = true;
  }
  return mesh_;
}

void MeshFilter::VisitFields(FieldVisitor& f) {
  f("Mesh", mesh_);
  f("Generate", generate);
}

void MeshFilter::Awake() {
  if (mesh_ || (generate.generator.empty() && generate.parts.empty())) return;
  std::string error;
  mesh_ = meshgen::Build(generate, &error);
  own_ = true;
  if (!mesh_) log::Error("[{0}] MeshFilter cannot build its mesh: {1}", object().Name(), error);
}

Mesh* MeshRenderer::DrawnMesh() const {
  // The filter is looked up once; the lookup repeats only while there is none.
  if (!filter_) filter_ = object().GetComponent<MeshFilter>();
  MeshFilter* mf = filter_.Get();
  return mf ? mf->SharedMesh().get() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
  const Mesh* m = DrawnMesh();
  const uint64_t mv = m ? m->Version() : 0;
  const uint32_t tv = transform().Version();
  if (boundsValid_ && m == boundsMesh_ && mv == boundsMeshVersion_ && tv == boundsTransformVersion_)
    return worldBounds_;
  const Bounds local = m ? m->GetBounds() : Bounds();
  worldBounds_ = transform().LocalToWorldMatrix().TransformBounds(local);
  boundsMesh_ = m;
  boundsMeshVersion_ = mv;
  boundsTransformVersion_ = tv;
  boundsValid_ = true;
  return worldBounds_;
}

}  // namespace wf
