// A glass part that shatters when it dies: the glass slot of its renderer shows the broken
// material (or the renderer is hidden), the shards effect plays and the break sound is played
// once at the part's position.
#pragma once

#include <string>
#include <vector>

#include "damage/damageable_object.h"
#include "platform/render/material.h"
#include "platform/scene/asset.h"

namespace wf {

class Renderer;
class ParticleSystem;

class GlassDO : public DamageableObject {
 public:
  /// Shown in the glass slot once broken; when none, the whole renderer is hidden instead.
  AssetRef<Material> BrokenGlassMaterial;
  /// Shards effect, kept inactive until the glass breaks.
  Ref<ParticleSystem> ShardsParticles;
  /// Slot of the renderer's material list that is the glass.
  int GlassMaterialIndex = 0;
  /// Audio event path played once when the glass breaks; empty plays nothing.
  std::string SoundEvent;

  void InitDamageObject() override;
  void DoDeath() override;
  /// Whether the pane breaks once the body's structure around it is crushed far enough (see
  /// CrumpleZones); a lamp breaks only by the hits themselves.
  virtual bool BreaksWhenCrushed() const { return true; }
  /// Whole glass again: the default material back in its slot, the renderer shown, the
  /// shards put away.
  void Revive() override;
  void VisitFields(FieldVisitor& f) override;

  wf::Renderer* GetRenderer() const { return Renderer.Get(); }

 protected:
  /// The renderer on the part's own object, or none.
  Ref<wf::Renderer> Renderer;
  /// The renderer's own material copies, written back whole.
  std::vector<AssetRef<Material>> Materials;
  /// The material that was in the glass slot at initialisation.
  AssetRef<Material> DefaultGlassMaterial;
};

}  // namespace wf
