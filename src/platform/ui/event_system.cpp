#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"

namespace wf {

namespace {

/// Runs `fn` on every active, enabled component of `o` implementing I (the way a pointer
/// event reaches all handlers of its target object).
template <class I, class F>
void ForEachHandler(Object* o, F&& fn) {
  if (!o || !o->ActiveInHierarchy()) return;
  std::vector<Ref<Component>> targets;
  for (const auto& c : o->Components())
    if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  for (const Ref<Component>& r : targets)
    if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) fn(*dynamic_cast<I*>(c));
}

}  // namespace

void EventSystem::VisitFields(FieldVisitor& f) {
  f("ReadDevices", ReadDevices);
  f("SendNavigationEvents", SendNavigationEvents);
  f("FirstSelected", FirstSelected);
  f("HighlightColor", HighlightColor);
}

void EventSystem::OnEnable() { UiContext::Of(engine()).currentEventSystem = this; }

void EventSystem::OnDisable() {
  UiContext& ui = UiContext::Of(engine());
  if (ui.currentEventSystem == this) ui.currentEventSystem = nullptr;
}

EventSystem* EventSystem::Current() {
  UiContext* ui = UiContext::Current();
  return ui ? ui->currentEventSystem : nullptr;
}

void EventSystem::Update() {
  // Only the current event system reads the devices: a scene loaded beside another may bring
  // its own, and two would deliver every press twice.
  if (Current() != this) return;
  // Touches released last frame have had their up and click; forget them.
  for (int id : finishedTouches_) {
    auto it = pointers_.find(id);
    if (it != pointers_.end() && !it->second.data.pressed) pointers_.erase(it);
  }
  finishedTouches_.clear();
  if (ReadDevices) ReadInputDevices();
  if (ReadDevices && NavigationActive()) ReadNavigation();
}

void EventSystem::LateUpdate() {
  if (Current() == this) PlaceHighlight();
}

void EventSystem::ReadInputDevices() {
  InputSystem* system = InputSystem::Current();
  if (!system) return;
  InputContext* input = &system->context();
  if (Mouse* mouse = input->mouse()) {
    const Vec2 pos = mouse->position();
    if (!mouseSeen_ || pos != lastMouse_) Feed({kMousePointerId, PointerInput::Kind::Move, pos});
    const InputControl& left = mouse->leftButton();
    const bool wasDown = PointerData(kMousePointerId).pressed;
    // A release and a new press within one frame: up first, then down.
    if (wasDown && left.WasReleasedThisFrame() && left.WasPressedThisFrame())
      Feed({kMousePointerId, PointerInput::Kind::Up, pos});
    if (left.WasPressedThisFrame()) Feed({kMousePointerId, PointerInput::Kind::Down, pos});
    if (left.WasReleasedThisFrame() && !left.IsPressed() && PointerData(kMousePointerId).pressed)
      Feed({kMousePointerId, PointerInput::Kind::Up, pos});
  }
  if (Touchscreen* screen = input->touchscreen()) {
    for (const Touch* t : screen->touches()) {
      if (t->beganThisFrame) Feed({t->touchId, PointerInput::Kind::Down, t->position});
      if (t->phase == TouchPhase::Moved) Feed({t->touchId, PointerInput::Kind::Move, t->position});
      if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) {
        Feed({t->touchId, PointerInput::Kind::Up, t->position});
        finishedTouches_.push_back(t->touchId);
      }
    }
  }
}

EventSystem::Pointer& EventSystem::Find(int pointerId) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) {
    Pointer p;
    p.id = pointerId;
    p.data.pointerId = pointerId;
    it = pointers_.emplace(pointerId, std::move(p)).first;
  }
  return it->second;
}

PointerEventData& EventSystem::PointerData(int pointerId) { return Find(pointerId).data; }

int EventSystem::PressedCount() const {
  int n = 0;
  for (const auto& [id, p] : pointers_) n += p.data.pressed ? 1 : 0;
  return n;
}

void EventSystem::Feed(const PointerInput& in) {
  UiContext::Of(engine()).LayoutAll();
  Pointer& p = Find(in.pointerId);
  PointerEventData& e = p.data;
  e.delta = p.known ? in.position - e.position : Vec2{};
  e.position = in.position;
  p.known = true;
  if (in.pointerId == kMousePointerId) {
    lastMouse_ = in.position;
    mouseSeen_ = true;
  }
  e.pointerCurrentRaycast = Raycast(in.position).object;
  switch (in.kind) {
    case PointerInput::Kind::Move:
      break;
    case PointerInput::Kind::Down:
      if (e.pressed) Up(e);  // a second press without a release ends the first one
      Down(e);
      break;
    case PointerInput::Kind::Up:
      if (e.pressed) Up(e);
      break;
  }
}

void EventSystem::Down(PointerEventData& e) {
  showHighlight_ = false;  // pointing: the focus frame would only be in the way
  e.pressed = true;
  e.pressPosition = e.position;
  e.pressTime = engine().GetTime().Now();
  e.eligibleForClick = true;
  Object* hit = e.pointerCurrentRaycast.Get();
  Object* downHolder = nullptr;
  Object* clickHolder = nullptr;
  FindHandler<IPointerDownHandler>(hit, &downHolder);
  FindHandler<IPointerClickHandler>(hit, &clickHolder);
  e.rawPointerPress = hit;
  e.pointerClick = clickHolder;
  e.pointerPress = downHolder ? downHolder : clickHolder;
  ForEachHandler<IPointerDownHandler>(downHolder, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::Up(PointerEventData& e) {
  e.pressed = false;
  ForEachHandler<IPointerUpHandler>(e.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  Object* releaseClick = nullptr;
  FindHandler<IPointerClickHandler>(e.pointerCurrentRaycast.Get(), &releaseClick);
  Object* pressClick = e.pointerClick.Get();
  if (e.eligibleForClick && pressClick && releaseClick == pressClick)
    ForEachHandler<IPointerClickHandler>(pressClick, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  e.eligibleForClick = false;
  e.pointerPress = nullptr;
  e.rawPointerPress = nullptr;
  e.pointerClick = nullptr;
}

std::vector<UiRaycastHit> EventSystem::RaycastAll(Vec2 screen) const {
  std::vector<UiRaycastHit> hits;
  UiContext& ui = UiContext::Of(engine());
  const std::vector<Canvas*>& canvases = ui.Canvases();
  std::vector<Graphic*> graphics;
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    if (!(*it)->IsRootCanvas()) continue;
    graphics.clear();
    (*it)->CollectGraphics(graphics);
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      if (!(*g)->RaycastTarget()) continue;
      RectTransform* rt = (*g)->rectTransform();
      if (rt && rt->ContainsScreenPoint(screen)) hits.push_back({*g, &(*g)->object()});
    }
  }
  return hits;
}

UiRaycastHit EventSystem::Raycast(Vec2 screen) const {
  std::vector<UiRaycastHit> all = RaycastAll(screen);
  return all.empty() ? UiRaycastHit{} : all.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end() || !it->second.known) return false;
  if (pointerId != kMousePointerId && !it->second.data.pressed) return false;
  UiContext::Of(engine()).LayoutAll();
  return Raycast(it->second.data.position).object != nullptr;
}

}  // namespace wf

namespace wf {

// --- focus -----------------------------------------------------------------------------------

namespace {

bool IsUnder(const Object* o, const Object* root) {
  for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->Parent())
    if (&t->object() == root) return true;
  return false;
}

ISubmitHandler* SubmitHandlerOf(Object* o) {
  for (const auto& c : o->Components())
    if (auto* h = dynamic_cast<ISubmitHandler*>(c.get()); h && c->IsActiveAndEnabled() && h->CanSubmit()) return h;
  return nullptr;
}

void CollectSelectables(Transform& t, const Object* root, std::vector<Object*>& out) {
  Object& o = t.object();
  if (!o.ActiveSelf()) return;
  if ((!root || IsUnder(&o, root)) && SubmitHandlerOf(&o) && RectOf(o)) out.push_back(&o);
  for (Transform* c : t.Children()) CollectSelectables(*c, root, out);
}

}  // namespace

std::vector<Object*> EventSystem::Selectables() const {
  std::vector<Object*> out;
  UiContext& ui = UiContext::Of(engine());
  for (Canvas* c : ui.Canvases()) {
    if (!c->IsRootCanvas() || !c->object().ActiveInHierarchy()) continue;
    CollectSelectables(c->object().transform(), focusRoot_.Get(), out);
  }
  return out;
}

bool EventSystem::IsSelectable(Object* o) const {
  if (!o || !o->ActiveInHierarchy() || !SubmitHandlerOf(o)) return false;
  if (Object* root = focusRoot_.Get(); root && !IsUnder(o, root)) return false;
  return true;
}

Object* EventSystem::Selected() const {
  Object* o = selected_.Get();
  return IsSelectable(o) ? o : nullptr;
}

void EventSystem::SetSelected(Object* o) { selected_ = o; }

Object* EventSystem::FirstSelectable() const {
  if (Object* first = FirstSelected.Get(); IsSelectable(first)) return first;
  // The top-most, then left-most element.
  UiContext::Of(engine()).LayoutAll();
  Object* best = nullptr;
  Vec2 bestAt;
  for (Object* o : Selectables()) {
    const Vec2 at = RectOf(*o)->ScreenRect().Center();
    if (!best || at.y > bestAt.y + 0.5f || (std::fabs(at.y - bestAt.y) <= 0.5f && at.x < bestAt.x)) {
      best = o;
      bestAt = at;
    }
  }
  return best;
}

void EventSystem::SetFocusRoot(Object* root, Object* select) {
  focusRoot_ = root;
  selected_ = nullptr;
  if (!root) {
    showHighlight_ = false;
    return;
  }
  selected_ = IsSelectable(select) ? select : FirstSelectable();
  showHighlight_ = true;
}

void EventSystem::Navigate(MoveDirection direction) {
  Object* current = Selected();
  showHighlight_ = true;
  if (!current) {
    selected_ = FirstSelectable();
    return;
  }
  for (const auto& c : current->Components())
    if (auto* h = dynamic_cast<IMoveHandler*>(c.get()); h && c->IsActiveAndEnabled() && h->OnMove(direction)) return;
  UiContext::Of(engine()).LayoutAll();
  std::vector<Object*> all = Selectables();
  std::vector<Rect> rects;
  std::vector<Object*> others;
  for (Object* o : all) {
    if (o == current) continue;
    others.push_back(o);
    rects.push_back(RectOf(*o)->ScreenRect());
  }
  const int next = PickInDirection(RectOf(*current)->ScreenRect(), rects, direction);
  if (next >= 0) selected_ = others[static_cast<size_t>(next)];
}

void EventSystem::Submit() {
  Object* current = Selected();
  if (!current) {
    showHighlight_ = true;
    selected_ = FirstSelectable();
    return;
  }
  if (ISubmitHandler* h = SubmitHandlerOf(current)) h->OnSubmit();
}

void EventSystem::Cancel() {
  Object* from = Selected();
  if (!from) from = focusRoot_.Get();
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->Parent()) {
    Object& at = t->object();
    if (!at.ActiveInHierarchy()) continue;
    std::vector<Ref<Component>> handlers;
    for (const auto& c : at.Components())
      if (dynamic_cast<ICancelHandler*>(c.get())) handlers.emplace_back(c.get());
    for (const Ref<Component>& r : handlers)
      if (Component* c = r.Get(); c && c->IsActiveAndEnabled() && dynamic_cast<ICancelHandler*>(c)->OnCancel()) return;
  }
}

void EventSystem::ReadNavigation() {
  InputSystem* system = InputSystem::Current();
  if (!system) return;
  InputContext& in = system->context();
  bool held = false, submit = false, cancel = false;
  MoveDirection direction = MoveDirection::Up;
  // A tap shorter than one frame still moves the focus once.
  bool fresh = false;
  auto down = [&fresh](const InputControl& c) {
    fresh |= c.WasPressedThisFrame();
    return c.IsPressed() || c.WasPressedThisFrame();
  };
  auto hold = [&](MoveDirection d) {
    if (!held) {
      held = true;
      direction = d;
    }
  };
  if (Keyboard* kb = in.keyboard()) {
    if (down(kb->Key("upArrow"))) hold(MoveDirection::Up);
    if (down(kb->Key("downArrow"))) hold(MoveDirection::Down);
    if (down(kb->Key("leftArrow"))) hold(MoveDirection::Left);
    if (down(kb->Key("rightArrow"))) hold(MoveDirection::Right);
    submit |= kb->WasPressedThisFrame("enter") || kb->WasPressedThisFrame("numpadEnter") || kb->WasPressedThisFrame("space");
    cancel |= kb->WasPressedThisFrame("backspace");
  }
  for (Gamepad* pad : in.gamepads()) {
    if (!pad->connected()) continue;
    if (down(pad->Button("dpad/up"))) hold(MoveDirection::Up);
    if (down(pad->Button("dpad/down"))) hold(MoveDirection::Down);
    if (down(pad->Button("dpad/left"))) hold(MoveDirection::Left);
    if (down(pad->Button("dpad/right"))) hold(MoveDirection::Right);
    const Vec2 stick = pad->leftStick();
    if (std::max(std::fabs(stick.x), std::fabs(stick.y)) >= 0.5f) {
      if (std::fabs(stick.x) > std::fabs(stick.y)) hold(stick.x > 0 ? MoveDirection::Right : MoveDirection::Left);
      else hold(stick.y > 0 ? MoveDirection::Up : MoveDirection::Down);
    }
    submit |= pad->Button("buttonSouth").WasPressedThisFrame();
    cancel |= pad->Button("buttonEast").WasPressedThisFrame();
  }
  if (repeat_.Update(held, direction, engine().GetTime().UnscaledTime(), fresh)) Navigate(direction);
  if (submit) Submit();
  if (cancel) Cancel();
}

void EventSystem::PlaceHighlight() {
  Object* target = showHighlight_ ? Selected() : nullptr;
  Object* frame = highlight_.Get();
  if (!target) {
    if (frame && frame->ActiveSelf()) frame->SetActive(false);
    return;
  }
  if (!frame) {
    // Four bars just outside the element, drawn over it and its children.
    frame = CreateObject("FocusHighlight", target);
    RectTransform* r = frame->AddComponent<RectTransform>();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetSizeDelta({0, 0});
    constexpr float kOut = 5.0f, kThick = 4.0f;
    struct Bar { Vec2 min, max, pivot, pos, size; };
    const Bar bars[4] = {{{0, 1}, {1, 1}, {0.5f, 1}, {0, kOut}, {2 * kOut, kThick}},
                         {{0, 0}, {1, 0}, {0.5f, 0}, {0, -kOut}, {2 * kOut, kThick}},
                         {{0, 0}, {0, 1}, {0, 0.5f}, {-kOut, 0}, {kThick, 2 * kOut}},
                         {{1, 0}, {1, 1}, {1, 0.5f}, {kOut, 0}, {kThick, 2 * kOut}}};
    for (const Bar& b : bars) {
      Object* bar = CreateObject("Bar", frame);
      RectTransform* br = bar->AddComponent<RectTransform>();
      br->SetAnchorMin(b.min);
      br->SetAnchorMax(b.max);
      br->SetPivot(b.pivot);
      br->SetAnchoredPosition(b.pos);
      br->SetSizeDelta(b.size);
      Image* img = bar->AddComponent<Image>();
      img->SetColor(HighlightColor);
      img->SetRaycastTarget(false);
    }
    highlight_ = frame;
  }
  if (frame->transform().Parent() != &target->transform()) frame->transform().SetParent(&target->transform(), false);
  // Last among its siblings, so it is drawn over them.
  frame->transform().SetSiblingIndex(target->transform().ChildCount() - 1);
  if (!frame->ActiveSelf()) frame->SetActive(true);
}

}  // namespace wf
