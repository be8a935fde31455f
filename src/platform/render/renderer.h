// Renderers: what draws a mesh with materials. Visibility to cameras is computed by the
// RenderSystem every frame (also in headless runs), from the renderer's world bounds.
#pragma once

#include <memory>
#include <vector>

#include "platform/geometry/mesh.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/geometry/mesh_source.h"
#include "platform/math/bounds.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace wf {

class DentTransfer;

class Renderer : public Component {
 public:
  /// Shared material assets, one per submesh slot. Changing one changes every user.
  const std::vector<AssetRef<Material>>& SharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<AssetRef<Material>> m);
  AssetRef<Material> SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  void SetSharedMaterial(AssetRef<Material> m);
  /// This renderer's own copies of its materials, made on first use (later shared
  /// assignments replace them). Give a changed list back with SetMaterials.
  std::vector<AssetRef<Material>> GetMaterials();
  /// Own copy of the first material.
  AssetRef<Material> GetMaterial();
  void SetMaterials(std::vector<AssetRef<Material>> m) {
    SetSharedMaterials(std::move(m));
    ownCopies_ = true;
  }

  /// Per-renderer overrides ("_EmissionColor", "_Color"); the block is copied.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  const MaterialPropertyBlock& PropertyBlock() const { return block_; }

  /// World-space box of what the renderer draws.
  virtual Bounds WorldBounds() const = 0;
  /// Visible to any active camera in this frame's visibility pass; false while disabled or
  /// inactive. Tested on first ask in each pass, from the world bounds at that moment.
  bool IsVisible() const;

  bool castShadows = true;
  bool receiveShadows = true;

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  std::vector<AssetRef<Material>> materials_;
  MaterialPropertyBlock block_;
  bool ownCopies_ = false;
  mutable bool visible_ = false;
  mutable uint64_t visiblePass_ = 0;
};

/// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component, public MeshSource {
 public:
  /// The shared mesh asset.
  const AssetRef<Mesh>& SharedMesh() const { return mesh_; }
  void SetSharedMesh(AssetRef<Mesh> m) {
    mesh_ = std::move(m);
    own_ = false;
    ForgetGeneratedShape();
  }
  /// This object's own copy of the mesh, made on first call; changing it leaves the shared
  /// asset untouched. The copy lives as long as the filter.
  AssetRef<Mesh> GetMesh();
  void SetMesh(AssetRef<Mesh> m) {
    mesh_ = std::move(m);
    own_ = true;
    ForgetGeneratedShape();
  }
  bool HasOwnCopy() const { return own_; }
  /// A cheaper mesh of the same shape for far views (fewer segments on its curves), shared
  /// like the full one while undented; a dented copy gets a coarse shape of its own that
  /// carries its dents. nullptr when the mesh is not generated from `generate` or nothing in
  /// it gets cheaper.
  const Mesh* FarMesh() const;
  /// What the shape casts its shadow with: cheaper still (plain boxes for rounded ones),
  /// dents carried the same way; nullptr as for FarMesh. It may fill fewer material slots
  /// than the full mesh: a slot it leaves empty casts nothing of its own.
  const Mesh* ShadowMesh() const;
  std::shared_ptr<Mesh> CurrentMesh() const override { return mesh_; }

  /// Authored inline description ("Generate": { "generator": "box", ... }); when set and no
  /// "Mesh" asset is named, the filter gets the described mesh when created: built once per
  /// engine and shared by every filter with an equal description while any of them uses it
  /// (GetMesh gives a filter its own copy to change).
  meshgen::MeshDesc generate;

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;

 private:
  // A cheaper version of the generated shape: the one shared by every filter of the
  // description, and for a dented copy its own with the dents carried over (the dented
  // version it shows, and how its vertices follow the full mesh's, shared too).
  struct CheapShape {
    AssetRef<Mesh> shared;
    bool tried = false;
    AssetRef<Mesh> dented;
    uint64_t dentedVersion = 0;
    std::shared_ptr<const DentTransfer> transfer;
  };
  enum class Cheapness { Far, Shadow };
  void ForgetGeneratedShape();
  const Mesh* Cheaper(CheapShape& c, Cheapness kind) const;
  const Mesh* SharedCheaper(CheapShape& c, Cheapness kind) const;
  const Mesh* DentedCheaper(CheapShape& c, Cheapness kind, const Mesh& coarse) const;

  AssetRef<Mesh> mesh_;
  bool own_ = false;
  bool generatedShape_ = false;  ///< mesh_ is `generate`'s mesh or a copy of it
  uint64_t copyVersion_ = 0;     ///< the copy's version when made (later ones are dented)
  AssetRef<Mesh> rest_;          ///< the generated mesh an own copy was made from
  mutable CheapShape far_, shadow_;
};

class MeshRenderer : public Renderer {
 public:
  /// World box, kept until the transform or the mesh changes.
  Bounds WorldBounds() const override;
  /// The mesh drawn: the MeshFilter's on the same object, or nullptr.
  Mesh* DrawnMesh() const;
  /// The filter's cheaper mesh for far views, or nullptr.
  const Mesh* DrawnFarMesh() const;
  /// The filter's mesh for the shadow map, or nullptr.
  const Mesh* DrawnShadowMesh() const;

 private:
  mutable Ref<MeshFilter> filter_;
  mutable const Mesh* boundsMesh_ = nullptr;
  mutable uint64_t boundsMeshVersion_ = 0;
  mutable uint32_t boundsTransformVersion_ = 0;
  mutable bool boundsValid_ = false;
  mutable Bounds worldBounds_;
};

}  // namespace wf
