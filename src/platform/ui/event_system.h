// The interface event system: pointers (the mouse and each finger) are raycast against the
// raycast-target graphics of the enabled canvases, top-most first, and pointer down, up and
// click are delivered to components implementing the handler interfaces below, found on the
// hit element or its nearest ancestor that has one (so a click on a button's label reaches
// the button).
//
//  - down goes to the nearest down handler; up goes to the object that received the down,
//    wherever the pointer is released;
//  - click goes to the nearest click handler of the pressed element when the pointer is
//    released over that same handler's object.
//
// The current EventSystem (the one enabled last) reads the mouse and the touchscreen of the
// input devices in its Update, which runs before other components' Update; tests and other
// sources can feed pointer input directly with Feed().
//
// It also keeps the focus for play without a pointer (focus_navigation.h): the arrow keys,
// a gamepad's d-pad and left stick move it, Enter, Space and the gamepad's south button
// confirm, Backspace and the east button go back. A frame drawn around the selected element
// shows where the focus is once it has been moved; a pointer press hides it again. Navigation
// runs when SendNavigationEvents is set or while a focus root is set (a pause menu in a
// level whose arrow keys otherwise steer), and then only among the focus root's descendants.
#pragma once

#include <map>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/ui/focus_navigation.h"

namespace wf {

class Graphic;
class Object;

/// Pointer id of the mouse's left button; touches use their touch id (>= 1).
inline constexpr int kMousePointerId = -1;

struct PointerEventData {
  int pointerId = kMousePointerId;
  /// Screen pixels, origin bottom-left.
  Vec2 position;
  Vec2 pressPosition;
  Vec2 delta;
  /// The element under the pointer at the last raycast (the hit graphic's object).
  Ref<Object> pointerCurrentRaycast;
  /// The object that received the down (the down handler, or the click handler when the
  /// element has no down handler).
  Ref<Object> pointerPress;
  /// The hit element of the press.
  Ref<Object> rawPointerPress;
  /// The click handler's object found at the press.
  Ref<Object> pointerClick;
  bool pressed = false;
  bool eligibleForClick = false;
  /// Game time of the press, seconds.
  float pressTime = 0;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};

/// One change of one pointer, as a device or a test reports it.
struct PointerInput {
  enum class Kind { Down, Move, Up };
  int pointerId = kMousePointerId;
  Kind kind = Kind::Down;
  Vec2 position;  ///< screen pixels, origin bottom-left
};

struct UiRaycastHit {
  Graphic* graphic = nullptr;
  Object* object = nullptr;
};

class EventSystem : public Component {
 public:
  /// Execution order of the component: before the default 0, so pointer events of a frame
  /// are delivered before the other components' Update of that frame.
  static constexpr int kExecutionOrder = -1000;

  // Authored.
  /// Read the mouse and touchscreen devices each frame.
  bool ReadDevices = true;
  /// Move the focus with keys and gamepads without a focus root (menu scenes).
  bool SendNavigationEvents = true;
  /// Selected by the first move or confirm when nothing is selected.
  Ref<Object> FirstSelected;
  Color HighlightColor{1.0f, 0.8f, 0.2f, 1.0f};

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  // Focus.
  /// The selected element while it is still selectable; nullptr otherwise.
  Object* Selected() const;
  void SetSelected(Object* o);
  /// Limits navigation to `root`'s descendants and turns it on even without
  /// SendNavigationEvents; `select` (or the first element found) takes the focus, which is
  /// shown at once. nullptr ends the limit.
  void SetFocusRoot(Object* root, Object* select = nullptr);
  Object* FocusRoot() const { return focusRoot_.Get(); }
  bool NavigationActive() const { return !navigationSuspended_ && (SendNavigationEvents || focusRoot_); }
  /// While suspended the devices do not move the focus (a controls screen waiting for the
  /// key to bind).
  void SuspendNavigation(bool on) { navigationSuspended_ = on; }
  /// What the devices do, callable directly (tests, on-screen buttons).
  void Navigate(MoveDirection direction);
  void Submit();
  void Cancel();
  /// Selectable elements now, in tree order.
  std::vector<Object*> Selectables() const;
  /// Whether the focus frame is shown.
  bool HighlightShown() const { return showHighlight_ && Selected(); }

  /// The enabled event system of the current engine (the one enabled last); nullptr if none.
  static EventSystem* Current();

  /// Delivers one pointer change now.
  void Feed(const PointerInput& input);
  /// Top-most raycast target under a screen point (canvases by sort order, then drawing
  /// order reversed); an empty hit when none.
  UiRaycastHit Raycast(Vec2 screen) const;
  /// All raycast targets under the point, top-most first.
  std::vector<UiRaycastHit> RaycastAll(Vec2 screen) const;
  /// True when the pointer is over a raycast-target element: for the mouse, at its last
  /// known position; for a touch, while that finger is down.
  bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;
  /// The event data of a pointer, created on first use (a fresh one for unknown ids).
  PointerEventData& PointerData(int pointerId);
  /// Pointers currently pressed.
  int PressedCount() const;

 private:
  void ReadInputDevices();
  void ReadNavigation();
  void PlaceHighlight();
  bool IsSelectable(Object* o) const;
  Object* FirstSelectable() const;
  void Down(PointerEventData& e);
  void Up(PointerEventData& e);
  struct Pointer {
    int id;
    PointerEventData data;
    bool known = false;  ///< has a position (the mouse before it first moves does not)
  };
  Pointer& Find(int pointerId);
  std::map<int, Pointer> pointers_;  // a map keeps PointerEventData references stable
  std::vector<int> finishedTouches_;
  Vec2 lastMouse_;
  bool mouseSeen_ = false;
  Ref<Object> selected_, focusRoot_, highlight_;
  bool showHighlight_ = false;
  bool navigationSuspended_ = false;
  NavigationRepeat repeat_;
};

/// Nearest component on `o` or its ancestors implementing interface I (active and enabled);
/// nullptr when none. `holder` receives the object it sits on.
template <class I>
I* FindHandler(Object* o, Object** holder = nullptr) {
  for (Transform* t = o ? &o->transform() : nullptr; t; t = t->Parent()) {
    Object& at = t->object();
    if (!at.ActiveInHierarchy()) continue;
    for (const auto& c : at.Components())
      if (I* h = dynamic_cast<I*>(c.get()); h && c->IsActiveAndEnabled()) {
        if (holder) *holder = &at;
        return h;
      }
  }
  if (holder) *holder = nullptr;
  return nullptr;
}

}  // namespace wf
