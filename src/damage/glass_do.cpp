/*
 * Switches a glass part between whole and broken by swapping one entry in a cached material list
 * and handing the whole list back to the renderer. Initialisation fills that list and remembers
 * the original glass material, so it has to run before death or revival can change the slot.
 * Renderer, shards and sound are handled independently, so a missing one doesn't stop the others.
 */
#include "damage/glass_do.h"

#include "platform/audio/audio_system.h"
#include "platform/log/log.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void GlassDO::VisitFields(FieldVisitor& f) {
  DamageableObject::VisitFields(f);
  f("BrokenGlassMaterial", BrokenGlassMaterial);
  f("ShardsParticles", ShardsParticles);
  f("GlassMaterialIndex", GlassMaterialIndex);
  f("SoundEvent", SoundEvent);
}

void GlassDO::InitDamageObject() {
  // A repeat call after a break would otherwise record the broken material as the default.
  if (isInited_) return;
  isInited_ = true;
  initHealth_ = Health;
  if (ParticleSystem* shards = ShardsParticles.Get()) shards->object().SetActive(false);
  Renderer = GetComponent<wf::Renderer>();
  if (!Renderer) return;
  Materials = Renderer->GetMaterials();
  if (GlassMaterialIndex >= 0 && GlassMaterialIndex < static_cast<int>(Materials.size())) {
    DefaultGlassMaterial = Materials[static_cast<size_t>(GlassMaterialIndex)];
  } else {
    // With index 2 and 2 materials, no default is stored: death hides the renderer and revival
    // only shows it again.
    log::Error("[{0}.GlassDO] GlassMaterialIndex {1} is not a slot of its {2} materials", object().Name(),
               GlassMaterialIndex, Materials.size());
  }
}

void GlassDO::Revive() {
  if (wf::Renderer* r = Renderer.Get()) {
    const bool slotExists =
        GlassMaterialIndex >= 0 && GlassMaterialIndex < static_cast<int>(Materials.size());
    if (slotExists && DefaultGlassMaterial) {
      Materials[static_cast<size_t>(GlassMaterialIndex)] = DefaultGlassMaterial;
      r->SetMaterials(Materials);
    }
    // Runs whichever way the glass broke, since death may have hidden the renderer instead of
    // swapping the material.
    r->SetEnabled(true);
  }
  if (ParticleSystem* shards = ShardsParticles.Get()) {
    shards->Stop();
    shards->object().SetActive(false);
  }
}

void GlassDO::DoDeath() {
  if (wf::Renderer* r = Renderer.Get()) {
    const bool slotExists =
        GlassMaterialIndex >= 0 && GlassMaterialIndex < static_cast<int>(Materials.size());
    if (BrokenGlassMaterial && slotExists) {
      Materials[static_cast<size_t>(GlassMaterialIndex)] = BrokenGlassMaterial;
      r->SetMaterials(Materials);
    } else {
      // No broken material (or no such slot): the glass is simply gone.
      r->SetEnabled(false);
    }
  }
  if (ParticleSystem* shards = ShardsParticles.Get()) {
    // Activated before playing, because initialisation and revival leave the effect's object
    // inactive.
    shards->object().SetActive(true);
    shards->Play();
  }
  if (!SoundEvent.empty()) {
    if (AudioSystem* audio = engine().Get<AudioSystem>()) {
      const AudioResult r = audio->PlayOneShot(SoundEvent, transform().Position());
      if (r != AudioResult::Ok)
        log::Warning("[{0}.GlassDO] Sound event \"{1}\" not played", object().Name(), SoundEvent);
    }
  }
}

}  // namespace wf
