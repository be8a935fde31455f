/*
 * Connects authored buttons to scene loads for as long as the menu lives, and lets F1 toggle the
 * help and Escape return to the showroom.
 */
#include "frontend/menu.h"

#include <string>

#include "core/mobile_platform.h"
#include "frontend/back.h"
#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"

namespace wf {

void ButtonScene::VisitFields(FieldVisitor& f) {
  f("Btn", Btn);
  f("Scene", Scene);
}

void Menu::VisitFields(FieldVisitor& f) {
  f("ButtonScenes", ButtonScenes);
  f("CanHideMainMenu", CanHideMainMenu);
  f("MainParent", MainParent);
  f("HelpUIParent", HelpUIParent);
}

void Menu::Awake() {
  if (CanHideMainMenu && MainParent) MainParent->SetActive(false);
  for (const ButtonScene& entry : ButtonScenes) {
    Button* button = entry.Btn.Get();
    if (!button) continue;
    // The handler captures the engine and its own copy of the scene name, so it relies on neither
    // this component nor the entry.
    Engine* e = &engine();
    const std::string scene = entry.Scene;
    const int id =
        button->OnClick().AddListener([e, scene] { e->Scenes().LoadScene(scene, LoadSceneMode::Single); });
    bound_.push_back({entry.Btn, id});
  }
  if (IsMobilePlatform() && HelpUIParent) HelpUIParent->SetActive(false);
}

void Menu::OnDestroy() {
  // A button may be gone before the menu, so its reference is checked again; the stored id removes
  // only this menu's listener.
  for (const Bound& b : bound_)
    if (Button* button = b.button.Get()) button->OnClick().RemoveListener(b.listener);
  bound_.clear();
}

void Menu::Update() {
  InputSystem* input = InputSystem::Current();
  Keyboard* keyboard = input ? input->keyboard() : nullptr;
  if (!keyboard) return;
  if (keyboard->WasPressedThisFrame("f1") && HelpUIParent)
    HelpUIParent->SetActive(!HelpUIParent->ActiveSelf());
  // Escape works only in menus authored with CanHideMainMenu.
  if (CanHideMainMenu && keyboard->WasPressedThisFrame("escape")) ReturnToShowroom(engine());
}

}  // namespace wf
