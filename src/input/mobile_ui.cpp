/*
 * Runs two pieces of a phone's on-screen controls: a switch between alternative layouts and a
 * panel that slides between two heights. In both, Start adds click listeners and OnDestroy takes
 * them off again, with an id of -1 meaning none was added. A layout change takes effect at once,
 * while Open and Close only set a target and swap the two buttons; Update then moves the panel a
 * step per frame.
 */
#include "input/mobile_ui.h"

#include "core/mobile_platform.h"
#include "platform/math/mathf.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"

namespace wf {

void MobileUI::VisitFields(FieldVisitor& f) {
  Component::VisitFields(f);
  f("SelectNextControl", SelectNextControl);
  f("CurrentControlText", CurrentControlText);
  f("AllControls", AllControls);
}

void MobileUI::Start() {
  object().SetActive(IsMobilePlatform());
  // Off a phone, or under an inactive parent, no listener is added and no layout is chosen.
  if (!object().ActiveInHierarchy()) return;
  if (Button* next = SelectNextControl.Get())
    listener_ = next->OnClick().AddListener([this] { OnSelectNextControl(); });
  SelectControl(SelectedIndex);
}

void MobileUI::OnDestroy() {
  if (Button* next = SelectNextControl.Get(); next && listener_ >= 0)
    next->OnClick().RemoveListener(listener_);
  listener_ = -1;
}

// Switches first and reads the label afterwards, from a layout that is really active in the scene.
// With an index out of range none is, so the label keeps its old text; empty references are
// skipped.
void MobileUI::SelectControl(int index) {
  for (size_t i = 0; i < AllControls.size(); ++i)
    if (Object* layout = AllControls[i].Get()) layout->SetActive(static_cast<int>(i) == index);
  for (const Ref<Object>& ref : AllControls) {
    Object* layout = ref.Get();
    if (layout && layout->ActiveInHierarchy())
      if (Text* label = CurrentControlText.Get()) label->SetText(layout->Name());
  }
}

void MobileUI::OnSelectNextControl() {
  const int count = static_cast<int>(AllControls.size());
  // With no layouts there is nothing to select (and no index to wrap into).
  if (count == 0) return;
  // Wraps after the last layout: with three, 2 becomes 3 % 3 = 0. The added count keeps a negative
  // index in range too: -5 gives -4 % 3 = -1, then 2.
  SelectedIndex = ((SelectedIndex + 1) % count + count) % count;
  SelectControl(SelectedIndex);
}

void MobileButtonsPanel::VisitFields(FieldVisitor& f) {
  Component::VisitFields(f);
  f("CloseY", CloseY);
  f("OpenY", OpenY);
  f("OpenCloseSpeed", OpenCloseSpeed);
  f("UseWideOpen", UseWideOpen);
  f("WideOpen", WideOpen);
  f("OpenButton", OpenButton);
  f("CloseButton", CloseButton);
}

void MobileButtonsPanel::Start() {
  if (Button* open = OpenButton.Get()) {
    open->object().SetActive(true);
    openListener_ = open->OnClick().AddListener([this] { Open(); });
  }
  if (Button* close = CloseButton.Get()) {
    close->object().SetActive(false);
    closeListener_ = close->OnClick().AddListener([this] { Close(); });
  }
  RectTR = RectOf(object());
  // The panel starts closed and stays there until the first click.
  TargetY = CloseY;
  if (RectTransform* rt = RectTR.Get()) {
    Vec2 p = rt->AnchoredPosition();
    authoredX_ = p.x;
    p.y = CloseY;
    rt->SetAnchoredPosition(p);
  }
}

void MobileButtonsPanel::OnDestroy() {
  if (Button* open = OpenButton.Get(); open && openListener_ >= 0)
    open->OnClick().RemoveListener(openListener_);
  if (Button* close = CloseButton.Get(); close && closeListener_ >= 0)
    close->OnClick().RemoveListener(closeListener_);
}

void MobileButtonsPanel::Open() {
  open_ = true;
  TargetY = OpenY;
  if (Button* open = OpenButton.Get()) open->object().SetActive(false);
  if (Button* close = CloseButton.Get()) close->object().SetActive(true);
}

void MobileButtonsPanel::Close() {
  open_ = false;
  TargetY = CloseY;
  if (Button* open = OpenButton.Get()) open->object().SetActive(true);
  if (Button* close = CloseButton.Get()) close->object().SetActive(false);
}

void MobileButtonsPanel::Update() {
  RectTransform* rt = RectTR.Get();
  if (!rt) return;
  // Read each frame, so turning the screen while the panel is open moves its target too.
  const Vec2 screen = UiContext::Of(engine()).ScreenSize();
  const bool wide = UseWideOpen && screen.x > screen.y;
  // It slides up and down in the column it opens in (a rotation moves it across at once).
  TargetY = open_ ? (wide ? WideOpen.y : OpenY) : CloseY;
  const float x = wide ? WideOpen.x : authoredX_;
  Vec2 p = rt->AnchoredPosition();
  if (p.y == TargetY && p.x == x) return;
  p.x = x;
  // At 1000 units per second a frame of 0.02 s moves the panel up to 20 units; x has no such step
  // and jumps.
  p.y = mathf::MoveTowards(p.y, TargetY, OpenCloseSpeed * engine().GetTime().DeltaTime());
  rt->SetAnchoredPosition(p);
}

}  // namespace wf
