// A level's menu: buttons that load scenes by name, a help panel toggled with F1 (hidden at
// start on phones), and, when the main menu may be hidden, Escape back to the showroom.
#pragma once

#include <vector>

#include "core/layer.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class Button;

/// A menu button and the scene it loads.
struct ButtonScene {
  Ref<Button> Btn;
  SceneField Scene;
  void VisitFields(FieldVisitor& f);
};

class Menu : public Component {
 public:
  // Authored.
  std::vector<ButtonScene> ButtonScenes;
  bool CanHideMainMenu = false;
  Ref<Object> MainParent;
  Ref<Object> HelpUIParent;

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  struct Bound {
    Ref<Button> button;
    int listener;
  };
  std::vector<Bound> bound_;
};

}  // namespace wf
