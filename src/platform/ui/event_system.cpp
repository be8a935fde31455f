/*
 * Turns mouse and touch changes into down, up and click calls on interface components. Update, in
 * the current event system only, reads the devices and passes each change to Feed, which refreshes
 * the layout, updates that pointer's record, raycasts and then runs Down or Up. Down remembers
 * which objects were pressed, and Up uses that memory to address the release and decide on a
 * click. Records live in pointers_ by id, and a finished touch's record stays until the next
 * Update.
 */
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
  // Targets are gathered before the first call because a handler may change the component list
  // being walked. Each one is checked again right before its call, so a handler that disables a
  // later one also stops its event.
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
  // Another event system may have taken over since; its claim must survive this one being switched
  // off.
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
    // An id that is pressed again by now is kept, since erasing it would lose the press in
    // progress.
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
    // Taken before any press is fed, so it tells whether the button was already down when this
    // frame's changes began.
    const bool wasDown = PointerData(kMousePointerId).pressed;
    // A release and a new press within one frame: up first, then down.
    if (wasDown && left.WasReleasedThisFrame() && left.WasPressedThisFrame())
      Feed({kMousePointerId, PointerInput::Kind::Up, pos});
    if (left.WasPressedThisFrame()) Feed({kMousePointerId, PointerInput::Kind::Down, pos});
    // Handles a click shorter than a frame: the Down above has set pressed, the button is no
    // longer held, so Up follows at once. After a release and new press, IsPressed() is true and
    // the new press stays open.
    if (left.WasReleasedThisFrame() && !left.IsPressed() && PointerData(kMousePointerId).pressed)
      Feed({kMousePointerId, PointerInput::Kind::Up, pos});
  }
  if (Touchscreen* screen = input->touchscreen()) {
    for (const Touch* t : screen->touches()) {
      // Down is tested before the end phases, so a touch that begins and ends in one frame still
      // gives a full tap.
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
  // Raycasts compare against placed rectangles, so layout has to be brought up to date first.
  UiContext::Of(engine()).LayoutAll();
  Pointer& p = Find(in.pointerId);
  PointerEventData& e = p.data;
  // The first event has no earlier position and gets a zero delta. Later, going from (100, 50) to
  // (110, 45) gives (10, -5).
  e.delta = p.known ? in.position - e.position : Vec2{};
  e.position = in.position;
  p.known = true;
  // Mouse input fed from elsewhere updates this too, so the next device read compares against the
  // last position delivered, whatever its source.
  if (in.pointerId == kMousePointerId) {
    lastMouse_ = in.position;
    mouseSeen_ = true;
  }
  // Done for every kind, because Up needs the element under the release point, not the one under
  // the press.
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
  // The two searches are separate and may end on different objects, for example a click handler on
  // a panel around an element that only handles down.
  FindHandler<IPointerDownHandler>(hit, &downHolder);
  FindHandler<IPointerClickHandler>(hit, &clickHolder);
  e.rawPointerPress = hit;
  e.pointerClick = clickHolder;
  // Falling back to the click handler's object lets an element without a down handler still
  // receive its up.
  e.pointerPress = downHolder ? downHolder : clickHolder;
  ForEachHandler<IPointerDownHandler>(downHolder, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::Up(PointerEventData& e) {
  // Cleared before the handlers run, so PressedCount() no longer counts this pointer when they
  // ask.
  e.pressed = false;
  ForEachHandler<IPointerUpHandler>(e.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  Object* releaseClick = nullptr;
  FindHandler<IPointerClickHandler>(e.pointerCurrentRaycast.Get(), &releaseClick);
  Object* pressClick = e.pointerClick.Get();
  // Press on a button's label and release on its edge: both searches climb to the same button, so
  // it clicks. Release elsewhere and only the up is sent. Handlers get the data by reference, so
  // clearing eligibleForClick in a down or up handler cancels the click.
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
    // The root's walk already collects graphics of canvases nested in it; visiting those again
    // would list hits twice.
    if (!(*it)->IsRootCanvas()) continue;
    graphics.clear();
    (*it)->CollectGraphics(graphics);
    // Walking drawing order backwards puts what is drawn last first, which is why Raycast can take
    // front().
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
  // A lifted finger's record lingers until the next Update but no longer counts as over anything.
  if (pointerId != kMousePointerId && !it->second.data.pressed) return false;
  UiContext::Of(engine()).LayoutAll();
  // Raycast anew rather than reusing pointerCurrentRaycast, since elements may have moved or
  // vanished under a resting pointer.
  return Raycast(it->second.data.position).object != nullptr;
}

}  // namespace wf
