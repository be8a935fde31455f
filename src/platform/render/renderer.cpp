#include "platform/render/renderer.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/geometry/dent_transfer.h"
#include "platform/geometry/mesh_lod.h"
#include "platform/log/log.h"
#include "platform/render/render_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

namespace {

/// Meshes built from inline descriptions, by description key, while some filter uses them:
/// every instance of a template shows the same generated meshes, so they are built and kept
/// (and uploaded) once.
struct GeneratedMeshes {
  std::unordered_map<std::string, std::weak_ptr<Mesh>> byKey;
  /// How the coarse shape of a description follows its full one's dents.
  std::unordered_map<std::string, std::weak_ptr<const DentTransfer>> transfers;
  size_t pruneAt = 64;

  void Put(const std::string& key, const std::shared_ptr<Mesh>& mesh) {
    if (byKey.size() >= pruneAt) {
      for (auto it = byKey.begin(); it != byKey.end();)
        it = it->second.expired() ? byKey.erase(it) : std::next(it);
      pruneAt = std::max<size_t>(64, byKey.size() * 2);
    }
    byKey[key] = mesh;
  }
};

// Cache keys of a description's cheaper shapes.
const char* KeyPrefix(bool shadow) { return shadow ? "shadow:" : "far:"; }

}  // namespace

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
    // Each filled slot gets its own clone, so two slots that shared one material no longer do;
    // empty slots stay empty.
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
  // One answer holds for a whole pass, even if the object moves after the first ask. Pass 0 means
  // that no pass has run yet, and the answer is then false.
  if (visiblePass_ != w.visibilityPass) {
    visible_ = w.visibilityPass != 0 && VisibleToAnyCamera(w, WorldBounds(), object().Layer());
    visiblePass_ = w.visibilityPass;
  }
  return visible_;
}

AssetRef<Mesh> MeshFilter::GetMesh() {
  if (mesh_ && !own_) {
    if (generatedShape_) rest_ = mesh_;
    mesh_ = mesh_->Clone();
    own_ = true;
    copyVersion_ = mesh_->Version();
  }
  return mesh_;
}

void MeshFilter::VisitFields(FieldVisitor& f) {
  f("Mesh", mesh_);
  f("Generate", generate);
}

void MeshFilter::Awake() {
  if (generate.generator.empty() && generate.parts.empty()) return;
  GeneratedMeshes& cache = engine().Statics<GeneratedMeshes>();
  const std::string key = meshgen::DescKey(generate);
  AssetRef<Mesh> built;
  if (auto it = cache.byKey.find(key); it != cache.byKey.end()) built = it->second.lock();
  if (mesh_) {
    // A copy of an object brings its mesh along: still the described shape when it is the
    // one built from the description.
    generatedShape_ = !own_ && built && built == mesh_;
    return;
  }
  if (built) {
    mesh_ = std::move(built);
    own_ = false;
    generatedShape_ = true;
    return;
  }
  std::string error;
  mesh_ = meshgen::Build(generate, &error);
  own_ = false;
  if (!mesh_) {
    log::Error("[{0}] MeshFilter cannot build its mesh: {1}", object().Name(), error);
    return;
  }
  generatedShape_ = true;
  cache.Put(key, mesh_);
}

void MeshFilter::ForgetGeneratedShape() {
  generatedShape_ = false;
  rest_.reset();
  far_ = {};
  shadow_ = {};
}

const Mesh* MeshFilter::FarMesh() const { return Cheaper(far_, Cheapness::Far); }

const Mesh* MeshFilter::ShadowMesh() const { return Cheaper(shadow_, Cheapness::Shadow); }

const Mesh* MeshFilter::Cheaper(CheapShape& c, Cheapness kind) const {
  if (!generatedShape_ || !mesh_) return nullptr;
  const Mesh* coarse = SharedCheaper(c, kind);
  if (!coarse) return nullptr;
  if (!own_ || mesh_->Version() == copyVersion_) return coarse;
  // A dented copy keeps its dents at every distance: a crumpled car must not look whole
  // from afar, nor cast a whole car's shadow.
  return DentedCheaper(c, kind, *coarse);
}

const Mesh* MeshFilter::SharedCheaper(CheapShape& c, Cheapness kind) const {
  if (c.tried) return c.shared.get();
  c.tried = true;
  const bool shadow = kind == Cheapness::Shadow;
  meshgen::MeshDesc coarse;
  if (!(shadow ? meshgen::ShadowDesc(generate, coarse) : meshgen::CoarseDesc(generate, coarse)))
    return nullptr;
  // Shared by every filter of the same description, like the full meshes.
  GeneratedMeshes& cache = engine().Statics<GeneratedMeshes>();
  const std::string key = KeyPrefix(shadow) + meshgen::DescKey(generate);
  if (auto it = cache.byKey.find(key); it != cache.byKey.end())
    if (AssetRef<Mesh> built = it->second.lock()) c.shared = std::move(built);
  if (!c.shared) {
    std::string error;
    c.shared = meshgen::Build(coarse, &error);
    if (c.shared) cache.Put(key, c.shared);
  }
  // A far mesh must fill the same material slots as the full one; a shadow shape may leave
  // the last ones out.
  if (c.shared && mesh_ &&
      (shadow ? c.shared->SubMeshCount() > mesh_->SubMeshCount()
              : c.shared->SubMeshCount() != mesh_->SubMeshCount()))
    c.shared.reset();
  return c.shared.get();
}

const Mesh* MeshFilter::DentedCheaper(CheapShape& c, Cheapness kind, const Mesh& coarse) const {
  if (!rest_ || rest_->VertexCount() != mesh_->VertexCount()) return nullptr;
  if (!c.transfer) {
    GeneratedMeshes& cache = engine().Statics<GeneratedMeshes>();
    std::weak_ptr<const DentTransfer>& slot =
        cache.transfers[KeyPrefix(kind == Cheapness::Shadow) + meshgen::DescKey(generate)];
    c.transfer = slot.lock();
    if (!c.transfer || !c.transfer->Fits(coarse, *rest_)) {
      c.transfer = std::make_shared<const DentTransfer>(coarse, *rest_);
      slot = c.transfer;
    }
  }
  if (!c.dented) c.dented = coarse.Clone();
  if (c.dentedVersion != mesh_->Version()) {
    if (!c.transfer->Apply(coarse, *rest_, *mesh_, *c.dented)) return nullptr;
    c.dentedVersion = mesh_->Version();
  }
  return c.dented.get();
}

Mesh* MeshRenderer::DrawnMesh() const {
  // The filter is looked up once; the lookup repeats only while there is none.
  if (!filter_) filter_ = object().GetComponent<MeshFilter>();
  MeshFilter* mf = filter_.Get();
  return mf ? mf->SharedMesh().get() : nullptr;
}

const Mesh* MeshRenderer::DrawnFarMesh() const {
  if (!filter_) filter_ = object().GetComponent<MeshFilter>();
  MeshFilter* mf = filter_.Get();
  return mf ? mf->FarMesh() : nullptr;
}

const Mesh* MeshRenderer::DrawnShadowMesh() const {
  if (!filter_) filter_ = object().GetComponent<MeshFilter>();
  MeshFilter* mf = filter_.Get();
  return mf ? mf->ShadowMesh() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
  const Mesh* m = DrawnMesh();
  const uint64_t mv = m ? m->Version() : 0;
  const uint32_t tv = transform().Version();
  // The mesh's version catches edits made in place, which leave the pointer unchanged.
  // boundsValid_ is needed because a renderer without a mesh could match the initial null and zero
  // values before any box was computed.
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
