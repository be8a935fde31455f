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
  f("TailShare", TailShare);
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

float LightObject::GlowShare() const {
  if (lightIsOn_) return 1.0f;
  return tailIsOn_ ? TailShare : 0.0f;
}

void LightObject::Switch(bool value, bool forceSwitch) {
  if (lightIsOn_ == value) return;
  const float from = GlowShare();
  lightIsOn_ = value;
  const bool alive = !IsDead();
  if (Renderer && alive) {
    if (IsSoftSwitch)
      StartSoftFade(from, GlowShare(), forceSwitch);
    else
      HardSwitch();
  }
  UpdateLightSource();
  if (Animator* anim = LightsAnimation.Get(); anim && alive) anim->SetBool(LightIsOnParamID, lightIsOn_);
}

void LightObject::SetTail(bool on) {
  if (!(TailShare > 0.0f) || tailIsOn_ == on) return;
  const float from = GlowShare();
  tailIsOn_ = on;
  if (Renderer && !IsDead() && !lightIsOn_) {
    if (IsSoftSwitch)
      StartSoftFade(from, GlowShare(), false);
    else
      HardSwitch();
  }
  UpdateLightSource();
}

void LightObject::StartSoftFade(float fromShare, float toShare, bool forceSwitch) {
  if (SoftSwitchTask) {
    StopTask(SoftSwitchTask);
    SoftSwitchTask = 0;
  }
  if (!MaterialForSoftSwitch) return;
  // The task runs at once up to its first wait; a forced one finishes inside StartTask and
  // clears SoftSwitchTask itself, so only a still-running fade keeps its id.
  fadeStarting_ = true;
  const TaskId id = StartTask(SoftSwitch(fromShare, toShare, toShare > fromShare, forceSwitch));
  if (fadeStarting_) SoftSwitchTask = id;
  fadeStarting_ = false;
}

void LightObject::UpdateLightSource() {
  Light* light = LightGO.Get();
  if (!light) return;
  if (lightIntensity_ < 0.0f) lightIntensity_ = light->intensity;
  // A broken lamp stays dark whatever is commanded.
  const float share = IsDead() ? 0.0f : GlowShare();
  light->object().SetActive(share > 0.0f);
  light->intensity = lightIntensity_ * share;
}

void LightObject::HardSwitch() {
  wf::Renderer* r = Renderer.Get();
  if (!r || GlassMaterialIndex < 0 || GlassMaterialIndex >= static_cast<int>(Materials.size())) return;
  const float share = GlowShare();
  Materials[static_cast<size_t>(GlassMaterialIndex)] = share > 0.0f ? OnLightMaterial : DefaultGlassMaterial;
  r->SetMaterials(Materials);
  // The tail shows the lit glass dimmed; lit or dark it shows its materials as authored.
  const bool dimmed = share > 0.0f && share < 1.0f && OnLightMaterial;
  if (!dimmed && !dimmedBlock_) return;
  MaterialBlock.Clear();
  if (dimmed) {
    const Material& lit = *OnLightMaterial;
    const Color c = lit.color, e = lit.emissionColor;
    MaterialBlock.SetColor(prop::kColor, Color(c.r * share, c.g * share, c.b * share, c.a));
    MaterialBlock.SetColor(prop::kEmissionColor, Color(e.r * share, e.g * share, e.b * share, e.a));
  }
  dimmedBlock_ = dimmed;
  ApplyBlock();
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

FrameTask LightObject::SoftSwitch(float fromShare, float toShare, bool value, bool forceSwitch) {
  const Color target = GlowColor(toShare);
  const Color start = GlowColor(fromShare);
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
