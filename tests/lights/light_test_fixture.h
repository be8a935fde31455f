// Lamps and vehicles built in code for the lights' tests: a lamp is a box renderer whose one
// material slot is the glass, with a spot light child, the way the vehicle templates author
// them.
#pragma once

#include <memory>
#include <string>

#include "lights/light_object.h"
#include "platform/anim/animator.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "support/test_engine.h"

namespace wf::test {

inline std::shared_ptr<Material> MakeMaterial(const std::string& name, Color emission = Color::Black()) {
  auto m = std::make_shared<Material>();
  m->SetName(name);
  m->emissionColor = emission;
  return m;
}

struct LampSetup {
  CarLightType type = CarLightType::Main;
  bool soft = false;
  bool enableOnStart = false;
  bool withLight = true;
  bool withAnimator = false;
};

class LampFixture : public EngineTest {
 protected:
  /// A lamp under `parent`, authored before it wakes (as a template would be).
  LightObject* MakeLamp(const std::string& name, const LampSetup& setup, Object* parent = nullptr) {
    Object* o = CreateObject(name, parent);
    o->SetActive(false);
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterials({glassMat});
    if (setup.withAnimator) {
      auto* a = o->AddComponent<Animator>();
      a->Parameters = {{"LightIsOn", false}, {"IsBroken", false}};
    }
    auto* lamp = o->AddComponent<LightObject>();
    lamp->CarLightType = setup.type;
    lamp->OnLightMaterial = litMat;
    lamp->BrokenGlassMaterial = brokenMat;
    lamp->IsSoftSwitch = setup.soft;
    lamp->EnableOnStart = setup.enableOnStart;
    if (setup.withLight) {
      Object* l = CreateObject(name + " light", o);
      auto* light = l->AddComponent<Light>();
      light->type = LightType::Spot;
      lamp->LightGO = light;
    }
    o->SetActive(true);
    return lamp;
  }
  static Renderer* RendererOf(LightObject* lamp) { return lamp->object().GetComponent<Renderer>(); }
  static Color Emission(LightObject* lamp) {
    return RendererOf(lamp)->PropertyBlock().GetColor(prop::kEmissionColor, Color::Clear());
  }
  static Material* GlassSlot(LightObject* lamp) { return RendererOf(lamp)->SharedMaterials()[0].get(); }
  static bool LightShines(LightObject* lamp) { return lamp->LightGO && lamp->LightGO->object().ActiveSelf(); }

  std::shared_ptr<Material> glassMat = MakeMaterial("glass");
  std::shared_ptr<Material> litMat = MakeMaterial("lit", {3, 3, 3, 1});
  std::shared_ptr<Material> brokenMat = MakeMaterial("broken");
};

}  // namespace wf::test
