// Menus laid out for fingers: items of one size in columns, filled top to bottom and then
// left to right, and the panel that holds them. A phone held sideways shows a menu in two
// columns (its height is what runs short), upright in one; the panel is then fitted to the
// screen, so the layout only has to get the proportions right.
#pragma once

#include <vector>

#include "platform/math/vec.h"

namespace wf {

class Object;

struct MenuGridStyle {
  Vec2 cell{440, 96};
  float gap = 12;
  float top = 120;  ///< above the first row: the title
  float bottom = 40;
  float side = 40;
};

struct MenuGrid {
  Vec2 panel;
  /// Each item's centre as MakeButton takes it: x from the panel's centre, y down from its top.
  std::vector<Vec2> centres;
};

MenuGrid LayOutMenuGrid(int count, int columns, const MenuGridStyle& style);

/// Lays `items` (made by MakeButton or MakeOptionRow inside `panel`, `style.cell` in size) out
/// for fingers: two columns on a wide screen, one on an upright one, and the panel sized for
/// each and fitted to the screen.
void LayOutForTouch(Object* panel, const std::vector<Object*>& items, const MenuGridStyle& style);

}  // namespace wf
