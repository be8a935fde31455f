/*
 * Chooses the element a directional move lands on by scoring centre-to-centre offsets, and times
 * the repeats of a held direction against a clock the caller supplies. The two parts share no
 * state.
 */
#include "platform/ui/focus_navigation.h"

#include <cmath>
#include <limits>

namespace wf {

int PickInDirection(const Rect& from, const std::vector<Rect>& candidates, MoveDirection direction) {
  const Vec2 c = from.Center();
  // Elements inside the 45-degree cone of the move come first; outside it, only when the
  // cone is empty.
  int best[2] = {-1, -1};
  float bestScore[2] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Vec2 d = candidates[i].Center() - c;
    float along = 0, across = 0;
    switch (direction) {
      case MoveDirection::Left:
        along = -d.x;
        across = d.y;
        break;
      case MoveDirection::Right:
        along = d.x;
        across = d.y;
        break;
      case MoveDirection::Up:
        along = d.y;
        across = d.x;
        break;
      case MoveDirection::Down:
        along = -d.y;
        across = d.x;
        break;
    }
    if (along <= 0.5f) continue;  // beside or behind (the element itself included)
    const int outside = std::fabs(across) > along ? 1 : 0;
    // Moving right, an offset of (10, 4) scores 18 and beats (20, 0) at 20. On equal scores the
    // strict comparison keeps the earlier index.
    const float score = along + 2.0f * std::fabs(across);
    if (score < bestScore[outside]) {
      bestScore[outside] = score;
      best[outside] = static_cast<int>(i);
    }
  }
  return best[0] >= 0 ? best[0] : best[1];
}

bool NavigationRepeat::Update(bool anyHeld, MoveDirection held, double now, bool fresh) {
  if (!anyHeld) {
    holding_ = false;
    return false;
  }
  if (!holding_ || held != direction_ || fresh) {
    holding_ = true;
    direction_ = held;
    next_ = now + kDelay;
    return true;
  }
  if (now + 1e-9 >= next_) {
    // Stepping from the due time keeps the rate steady when frames arrive unevenly. After a stall
    // longer than one step the schedule restarts from now, so missed repeats do not fire in a
    // burst.
    next_ += kRate;
    if (next_ < now) next_ = now + kRate;
    return true;
  }
  return false;
}

}  // namespace wf
