// The phone's control layouts: MobileUI switches between alternative layouts (wheel, tilt,
// buttons) with a next button and shows the active one's name; MobileButtonsPanel slides a
// panel of extra buttons up and down between two heights.
#pragma once

#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class Button;
class Text;
class RectTransform;

class MobileUI : public Component {
 public:
  // Authored.
  Ref<Button> SelectNextControl;
  Ref<Text> CurrentControlText;
  /// The layouts, at least one; the active one's object name is shown.
  std::vector<Ref<Object>> AllControls;
  // Run time.
  int SelectedIndex = 0;

  void VisitFields(FieldVisitor& f) override;
  /// Only a phone shows the controls; the first layout is selected.
  void Start() override;
  void OnDestroy() override;

  void OnSelectNextControl();
  /// Activates exactly the layout at `index` (none when out of range) and shows its name.
  void SelectControl(int index);

 private:
  int listener_ = -1;
};

class MobileButtonsPanel : public Component {
 public:
  // Authored.
  /// Anchored heights of the closed and the open panel.
  float CloseY = 0.0f;
  float OpenY = 0.0f;
  /// Units per second.
  float OpenCloseSpeed = 1000.0f;
  /// On a screen wider than tall the open panel may sit elsewhere (beside its open button,
  /// clear of the pedals a short screen brings up under it): its anchored position there.
  bool UseWideOpen = false;
  Vec2 WideOpen{0, 0};
  Ref<Button> OpenButton;
  Ref<Button> CloseButton;
  // Run time.
  Ref<RectTransform> RectTR;
  float TargetY = 0.0f;

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void Open();
  void Close();
  /// Open or opening.
  bool IsOpen() const { return open_; }

 private:
  int openListener_ = -1;
  int closeListener_ = -1;
  bool open_ = false;
  float authoredX_ = 0.0f;
};

}  // namespace wf
