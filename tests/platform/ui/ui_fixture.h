// A headless engine with a screen-space canvas of 800 x 600 pixels at scale 1, and helpers
// to add anchored elements to it.
#pragma once

#include "platform/scene/object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"
#include "support/test_engine.h"

namespace wf::test {

class UiTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ui().SetScreenSize({800, 600});
    canvasObject = CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvas->ScaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas->Relayout();
    events = CreateObject("EventSystem")->AddComponent<EventSystem>();
    events->ReadDevices = false;
  }
  UiContext& ui() { return UiContext::Of(*engine); }

  /// An element with point anchors at `anchor`, its pivot at its centre.
  template <class T = Image>
  T* Add(const char* name, Vec2 anchor, Vec2 pos, Vec2 size, Object* parent = nullptr) {
    Object* o = CreateObject(name, parent ? parent : canvasObject);
    T* c = o->AddComponent<T>();
    RectTransform* rt = RectOf(*o);
    if (!rt) rt = o->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchor);
    rt->SetAnchorMax(anchor);
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return c;
  }
  void Click(Vec2 at, int pointer = kMousePointerId) {
    events->Feed({pointer, PointerInput::Kind::Down, at});
    events->Feed({pointer, PointerInput::Kind::Up, at});
  }

  Object* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  EventSystem* events = nullptr;
};

}  // namespace wf::test
