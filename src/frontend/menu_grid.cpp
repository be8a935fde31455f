/*
 * Computes where a menu's items and panel go, then applies it to live objects. LayOutForTouch asks
 * LayOutMenuGrid for a two-column and a one-column grid; the first becomes the items' ordinary
 * position, the second goes into their OrientationLayout for upright screens. The panel gets a
 * size for both, then a FitOnScreen share.
 */
#include "frontend/menu_grid.h"

#include <algorithm>

#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/fit_on_screen.h"
#include "platform/ui/orientation_layout.h"

namespace wf {

MenuGrid LayOutMenuGrid(int count, int columns, const MenuGridStyle& style) {
  MenuGrid grid;
  columns = std::max(1, std::min(columns, std::max(count, 1)));
  // Rounded up: 5 items in 2 columns make 3 rows, items 0 to 2 in the first column, 3 and 4 in the
  // second. With no items this is 0, and the loop dividing by it does not run.
  const int rows = count > 0 ? (count + columns - 1) / columns : 0;
  const float stepX = style.cell.x + style.gap, stepY = style.cell.y + style.gap;
  for (int i = 0; i < count; ++i) {
    const int column = i / rows, row = i % rows;
    grid.centres.push_back({(static_cast<float>(column) - 0.5f * static_cast<float>(columns - 1)) * stepX,
                            style.top + static_cast<float>(row) * stepY + 0.5f * style.cell.y});
  }
  // Every step includes a gap, so the one after the last column comes off: two default columns
  // give 2 * 452 - 12 + 80 = 972.
  grid.panel = {static_cast<float>(columns) * stepX - style.gap + 2 * style.side,
                style.top + static_cast<float>(rows) * stepY - (rows > 0 ? style.gap : 0.0f) + style.bottom};
  return grid;
}

namespace {

/// Puts a menu element where `tall` says on an upright screen, keeping its authored place on a
/// wide one (both in MakeButton's terms).
void PlaceWhenUpright(Object* item, Vec2 tall, Vec2 size) {
  OrientationLayout* o = item->GetComponent<OrientationLayout>();
  if (!o) o = item->AddComponent<OrientationLayout>();
  o->Portrait.Set = true;
  o->Portrait.anchoring = {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {tall.x, -tall.y}, size};
}

/// A panel sized `wide` or `tall` with the screen's orientation and fitted to the screen.
void FitPanelForTouch(Object* panel, Vec2 wide, Vec2 tall) {
  RectTransform* r = RectOf(*panel);
  r->SetSizeDelta(wide);
  OrientationLayout* o = panel->GetComponent<OrientationLayout>();
  if (!o) o = panel->AddComponent<OrientationLayout>();
  o->Portrait.Set = true;
  o->Portrait.anchoring = r->Anchoring();
  o->Portrait.anchoring.sizeDelta = tall;
  FitOnScreen* fit = panel->GetComponent<FitOnScreen>();
  if (!fit) fit = panel->AddComponent<FitOnScreen>();
  fit->Share = 0.96f;
}

}  // namespace

void LayOutForTouch(Object* panel, const std::vector<Object*>& items, const MenuGridStyle& style) {
  const int count = static_cast<int>(items.size());
  const MenuGrid wide = LayOutMenuGrid(count, 2, style), tall = LayOutMenuGrid(count, 1, style);
  for (size_t i = 0; i < items.size(); ++i) {
    // The grid counts y downwards and anchored positions upwards, hence the minus; it relies on
    // MakeButton's top-centre anchor.
    RectOf(*items[i])->SetAnchoredPosition({wide.centres[i].x, -wide.centres[i].y});
    PlaceWhenUpright(items[i], tall.centres[i], style.cell);
  }
  FitPanelForTouch(panel, wide.panel, tall.panel);
}

}  // namespace wf
