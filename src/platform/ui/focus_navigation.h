// Moving the focus between interface elements without a pointer: the keyboard's arrows, a
// gamepad's d-pad or stick. The event system keeps one selected element; a move picks the
// nearest selectable element in that direction, confirm submits the selected element and
// back cancels (the nearest cancel handler at or above it answers).
//
// Selectable elements are active objects with an enabled component implementing
// ISubmitHandler (every Button is one) inside an enabled canvas.
#pragma once

#include <vector>

#include "platform/ui/rect_layout.h"

namespace wf {

enum class MoveDirection { Left, Right, Up, Down };

/// Receives a move while selected; returning true keeps the focus where it is (a settings
/// row that steps its value with left and right).
class IMoveHandler {
 public:
  virtual ~IMoveHandler() = default;
  virtual bool OnMove(MoveDirection direction) = 0;
};
/// Confirm on the selected element.
class ISubmitHandler {
 public:
  virtual ~ISubmitHandler() = default;
  virtual void OnSubmit() = 0;
  /// False while the element cannot take the focus (a button that is not interactable).
  virtual bool CanSubmit() const { return true; }
};
/// Back, offered to the selected element and then to its ancestors until one returns true.
class ICancelHandler {
 public:
  virtual ~ICancelHandler() = default;
  virtual bool OnCancel() = 0;
};

/// Index of the rectangle to move to from `from` in `direction`, or -1 when none lies that
/// way. A candidate counts when its centre lies ahead of `from`'s centre; those within 45
/// degrees of the direction come before the others; nearer ones win, and distance across
/// the direction costs twice as much as distance along it, so a move stays in its row or
/// column when it can.
int PickInDirection(const Rect& from, const std::vector<Rect>& candidates, MoveDirection direction);

/// Turns held directions into moves: one at once, then, while held, a repeat after a delay
/// and at a steady rate. Times are unscaled seconds, so menus move while the game is paused.
class NavigationRepeat {
 public:
  static constexpr double kDelay = 0.45, kRate = 0.12;
  /// `held` is the direction held now (or none); `fresh` when it went down this frame (a
  /// new tap moves at once even when the last one was still seen). True when a move is due.
  bool Update(bool anyHeld, MoveDirection held, double now, bool fresh = false);

 private:
  bool holding_ = false;
  MoveDirection direction_ = MoveDirection::Up;
  double next_ = 0.0;
};

}  // namespace wf
