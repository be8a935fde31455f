#include "lights/light_object.h"

#include "platform/anim/animator.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void LightObject::VisitFields(FieldVisitor& f) {
  GlassDO::VisitFields(f);
  f("CarLightType", CarLightType);
  f("LightGO", LightGO);
  f("OnLightMaterial", OnLightMaterial);
  f("IsSoftSwitch", IsSoftSwitch);
  f("OnSwitchSpeed", OnSwitchSpeed);
  f("OffSwitchSpeed", OffSwitchSpeed);
  f("Intensity", Intensity);
  f("EnableOnStart", EnableOnStart);
}

Color LightObject::LitColor(bool on, float intensity) {
  return on ? Color(intensity, intensity, intensity, intensity) : Color(0, 0, 0, 1);
}

void LightObject::InitDamageObject() {
  // The glass part initialises once; the lamp's own lookups are cheap and run on every call.
  GlassDO::InitDamageObject();
  LightsAnimation = GetComponent<Animator>();
  EmissionColorPropertyID = PropertyId("_EmissionColor");
  LightIsOnParamID = Animator::StringToHash("LightIsOn");
  IsBrokenParamID = Animator::StringToHash("IsBroken");
  MaterialBlock = MaterialPropertyBlock();
}

void LightObject::Start() {
  lightIsOn_ = !EnableOnStart;  // so the switch below always acts
  Switch(EnableOnStart, true);
}

void LightObject::Switch(bool value, bool forceSwitch) {
  if (lightIsOn_ == value) return;
  lightIsOn_ = value;
  const bool alive = !IsDead();
  if (Renderer && alive) {
    if (IsSoftSwitch) {
      if (SoftSwitchTask) {
        StopTask(SoftSwitchTask);
        SoftSwitchTask = 0;
      }
      if (MaterialForSoftSwitch) {
        // The task runs at once up to its first wait; a forced one finishes inside StartTask
        // and clears SoftSwitchTask itself, so only a still-running fade keeps its id.
        fadeStarting_ = true;
        const TaskId id = StartTask(SoftSwitch(lightIsOn_, forceSwitch));
        if (fadeStarting_) SoftSwitchTask = id;
        fadeStarting_ = false;
      }
    } else {
      HardSwitch();
    }
  }
  // A broken lamp stays dark whatever is commanded.
  if (Light* light = LightGO.Get()) light->object().SetActive(value && alive);
  if (Animator* anim = LightsAnimation.Get(); anim && alive) anim->SetBool(LightIsOnParamID, lightIsOn_);
}

void LightObject::HardSwitch() {
  wf::Renderer* r = Renderer.Get();
  if (!r || GlassMaterialIndex < 0 || GlassMaterialIndex >= static_cast<int>(Materials.size())) return;
  Materials[static_cast<size_t>(GlassMaterialIndex)] = lightIsOn_ ? OnLightMaterial : DefaultGlassMaterial;
  r->SetMaterials(Materials);
}

void LightObject::TryInitSoftSwitch() {
  if (!IsSoftSwitch) return;
  if (!IsInited()) InitDamageObject();
  wf::Renderer* r = Renderer.Get();
  if (!r) return;
  MaterialForSoftSwitch = OnLightMaterial;
  if (GlassMaterialIndex >= 0 && GlassMaterialIndex < static_cast<int>(Materials.size())) {
    Materials[static_cast<size_t>(GlassMaterialIndex)] = OnLightMaterial;
    r->SetMaterials(Materials);
  }
  // Until the first switch the lit material shows the lamp's current state, not its own
  // authored glow.
  if (!SoftSwitchTask && !IsDead()) {
    MaterialBlock.SetColor(EmissionColorPropertyID, LitColor(lightIsOn_, Intensity));
    ApplyBlock();
  }
}

void LightObject::ApplyBlock() {
  if (wf::Renderer* r = Renderer.Get()) r->SetPropertyBlock(MaterialBlock);
}

FrameTask LightObject::SoftSwitch(bool value, bool forceSwitch) {
  const Color target = LitColor(value, Intensity);
  const Color start = LitColor(!value, Intensity);
  const float speed = value ? OnSwitchSpeed : OffSwitchSpeed;
  float timer = 0.0f;
  if (!forceSwitch) {
    while (timer < 1.0f) {
      MaterialBlock.SetColor(EmissionColorPropertyID, Color::Lerp(start, target, timer));
      ApplyBlock();
      timer += speed * engine().GetTime().DeltaTime();
      co_await NextFrame{};
    }
  }
  MaterialBlock.SetColor(EmissionColorPropertyID, target);
  ApplyBlock();
  SoftSwitchTask = 0;
  fadeStarting_ = false;
}

void LightObject::Revive() {
  GlassDO::Revive();
  if (Animator* anim = LightsAnimation.Get()) anim->SetBool(IsBrokenParamID, false);
  // Switched again, forced, so every part of the lamp (material, glow, light, animation)
  // shows the state it was last commanded.
  const bool on = lightIsOn_;
  lightIsOn_ = !on;
  Switch(on, true);
}

void LightObject::DoDeath() {
  GlassDO::DoDeath();
  if (Animator* anim = LightsAnimation.Get()) anim->SetBool(IsBrokenParamID, true);
  if (Light* light = LightGO.Get()) light->object().SetActive(false);
  // The broken glass must not keep glowing: stop a running fade and hand every slot its own
  // material's emission back.
  if (SoftSwitchTask) {
    StopTask(SoftSwitchTask);
    SoftSwitchTask = 0;
  }
  MaterialBlock.Clear();
  ApplyBlock();
}

}  // namespace wf
