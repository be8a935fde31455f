// The event system's focus: what keys and gamepads select and confirm (focus_navigation.h).
#include <cmath>
#include <vector>

#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"

namespace wf {

namespace {

// The root itself counts as under the root, and a null `o` gives false.
bool IsUnder(const Object* o, const Object* root) {
  for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->Parent())
    if (&t->object() == root) return true;
  return false;
}

ISubmitHandler* SubmitHandlerOf(Object* o) {
  // The first enabled handler willing to submit is taken. A Button that is not interactable
  // refuses through CanSubmit, which also removes its object from focus navigation.
  for (const auto& c : o->Components())
    if (auto* h = dynamic_cast<ISubmitHandler*>(c.get()); h && c->IsActiveAndEnabled() && h->CanSubmit())
      return h;
  return nullptr;
}

void CollectSelectables(Transform& t, const Object* root, std::vector<Object*>& out) {
  Object& o = t.object();
  // ActiveSelf is enough here: the caller checks the canvas object's whole ancestry, and the walk
  // stops at the first inactive object below it.
  if (!o.ActiveSelf()) return;
  // Objects outside the root are passed over but still descended into, because the root may lie
  // deeper. The RectOf test lets users of the list dereference RectOf without checking.
  if ((!root || IsUnder(&o, root)) && SubmitHandlerOf(&o) && RectOf(o)) out.push_back(&o);
  for (Transform* c : t.Children()) CollectSelectables(*c, root, out);
}

}  // namespace

std::vector<Object*> EventSystem::Selectables() const {
  std::vector<Object*> out;
  UiContext& ui = UiContext::Of(engine());
  for (Canvas* c : ui.Canvases()) {
    // Nested canvases are reached through their root's tree, so listing them too would add their
    // elements twice.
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

// The check runs on every read and selected_ itself is kept, so an element that is switched off
// loses the focus and regains it when it returns, unless something else was selected meanwhile.
Object* EventSystem::Selected() const {
  Object* o = selected_.Get();
  return IsSelectable(o) ? o : nullptr;
}

void EventSystem::SetSelected(Object* o) { selected_ = o; }

Object* EventSystem::FirstSelectable() const {
  // With a focus root set, a FirstSelected outside it fails this test and the search by position
  // takes over.
  if (Object* first = FirstSelected.Get(); IsSelectable(first)) return first;
  // The top-most, then left-most element.
  UiContext::Of(engine()).LayoutAll();
  Object* best = nullptr;
  Vec2 bestAt;
  for (Object* o : Selectables()) {
    const Vec2 at = RectOf(*o)->ScreenRect().Center();
    // y points up, so the larger y is higher. Centres within half a pixel count as one row: after
    // (300, 700), the element at (100, 700.3) is not higher but wins by being further left.
    if (!best || at.y > bestAt.y + 0.5f || (std::fabs(at.y - bestAt.y) <= 0.5f && at.x < bestAt.x)) {
      best = o;
      bestAt = at;
    }
  }
  return best;
}

void EventSystem::SetFocusRoot(Object* root, Object* select) {
  // Must be set before the selection below, since IsSelectable and FirstSelectable both restrict
  // themselves to focusRoot_.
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
  // Shown even when the focus does not move. With nothing selected, the first move only picks a
  // starting element.
  showHighlight_ = true;
  if (!current) {
    selected_ = FirstSelectable();
    return;
  }
  // The selected element gets the move first; a handler returning true uses it up and the focus
  // stays.
  for (const auto& c : current->Components())
    if (auto* h = dynamic_cast<IMoveHandler*>(c.get()); h && c->IsActiveAndEnabled() && h->OnMove(direction))
      return;
  UiContext::Of(engine()).LayoutAll();
  std::vector<Object*> all = Selectables();
  std::vector<Rect> rects;
  std::vector<Object*> others;
  // `others` and `rects` grow together, so the index picked from one addresses the other. Leaving
  // out `current` keeps it from being its own neighbour, and a negative index leaves the focus in
  // place.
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
  // A confirm with nothing selected only brings up the focus; it takes a second one to activate
  // the element.
  if (!current) {
    showHighlight_ = true;
    selected_ = FirstSelectable();
    return;
  }
  if (ISubmitHandler* h = SubmitHandlerOf(current)) h->OnSubmit();
}

void EventSystem::Cancel() {
  Object* from = Selected();
  // With nothing selected, a focus root can still answer the cancel. The climb goes on past the
  // focus root until some handler returns true.
  if (!from) from = focusRoot_.Get();
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->Parent()) {
    Object& at = t->object();
    if (!at.ActiveInHierarchy()) continue;
    // Held as references and checked again before each call, because OnCancel may disable or
    // remove the handlers after it.
    std::vector<Ref<Component>> handlers;
    for (const auto& c : at.Components())
      if (dynamic_cast<ICancelHandler*>(c.get())) handlers.emplace_back(c.get());
    for (const Ref<Component>& r : handlers)
      if (Component* c = r.Get();
          c && c->IsActiveAndEnabled() && dynamic_cast<ICancelHandler*>(c)->OnCancel())
        return;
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
  // The first direction found wins, in the order keyboard, then gamepads: with up and right both
  // held the move is Up. Each `down` call still runs, so a new press of any direction sets
  // `fresh`.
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
    submit |= kb->WasPressedThisFrame("enter") || kb->WasPressedThisFrame("numpadEnter") ||
              kb->WasPressedThisFrame("space");
    cancel |= kb->WasPressedThisFrame("backspace");
  }
  for (Gamepad* pad : in.gamepads()) {
    if (!pad->connected()) continue;
    if (down(pad->Button("dpad/up"))) hold(MoveDirection::Up);
    if (down(pad->Button("dpad/down"))) hold(MoveDirection::Down);
    if (down(pad->Button("dpad/left"))) hold(MoveDirection::Left);
    if (down(pad->Button("dpad/right"))) hold(MoveDirection::Right);
    const Vec2 stick = pad->leftStick();
    // Deflection under half is ignored, and the stronger axis decides: (0.4, 0.3) does nothing,
    // (0.7, -0.6) is Right, (0.5, -0.8) is Down. Equal axes count as vertical. The stick does not
    // set `fresh`; it acts through `held` alone.
    if (std::max(std::fabs(stick.x), std::fabs(stick.y)) >= 0.5f) {
      if (std::fabs(stick.x) > std::fabs(stick.y))
        hold(stick.x > 0 ? MoveDirection::Right : MoveDirection::Left);
      else
        hold(stick.y > 0 ? MoveDirection::Up : MoveDirection::Down);
    }
    submit |= pad->Button("buttonSouth").WasPressedThisFrame();
    cancel |= pad->Button("buttonEast").WasPressedThisFrame();
  }
  // Unscaled time keeps a held key repeating in a pause menu that stops game time. Moving comes
  // before confirming, so a frame with both confirms the newly focused element.
  if (repeat_.Update(held, direction, engine().GetTime().UnscaledTime(), fresh)) Navigate(direction);
  if (submit) Submit();
  if (cancel) Cancel();
}

void EventSystem::PlaceHighlight() {
  Object* target = showHighlight_ ? Selected() : nullptr;
  Object* frame = highlight_.Get();
  // The frame is hidden, not destroyed, and serves the next target.
  if (!target) {
    if (frame && frame->ActiveSelf()) frame->SetActive(false);
    return;
  }
  // Built on first need, and again if highlight_ no longer resolves to an object.
  if (!frame) {
    // Four bars just outside the element, drawn over it and its children.
    frame = CreateObject("FocusHighlight", target);
    RectTransform* r = frame->AddComponent<RectTransform>();
    // Anchors from corner to corner with no extra size make the frame exactly as large as the
    // element it sits in.
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetSizeDelta({0, 0});
    constexpr float kOut = 5.0f, kThick = 4.0f;
    struct Bar {
      Vec2 min, max, pivot, pos, size;
    };
    // Each bar stretches along one edge and is pushed out by its pivot. On a 100 x 40 element the
    // top bar is 110 x 4 with its upper side 5 units above the edge, leaving a gap of 1; the side
    // bars are 4 x 50.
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
      // The bars are descendants of the element, so a hit on one would climb to the element's
      // handlers and make it clickable beyond its edge.
      img->SetRaycastTarget(false);
    }
    highlight_ = frame;
  }
  // Has to precede the sibling index: ChildCount() - 1 is the last place only once the frame is
  // counted among the target's children.
  if (frame->transform().Parent() != &target->transform())
    frame->transform().SetParent(&target->transform(), false);
  // Last among its siblings, so it is drawn over them.
  frame->transform().SetSiblingIndex(target->transform().ChildCount() - 1);
  if (!frame->ActiveSelf()) frame->SetActive(true);
}

}  // namespace wf
