// Building blocks of the game's menus made at run time (pause, settings, controls): the same
// widgets and look as the authored showroom: dark rounded panels, rounded buttons with bold
// white captions, a blue accent.
#pragma once

#include <functional>
#include <string>

#include "platform/math/color.h"
#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/ui/focus_navigation.h"

namespace wf {

class Button;
class Object;
class Text;

namespace menu_look {
inline const Color kPanel{0.05f, 0.06f, 0.08f, 0.88f};
inline const Color kButton{0.14f, 0.16f, 0.2f, 0.95f};
inline const Color kAccent{0.16f, 0.5f, 0.95f, 1.0f};
inline const Color kText{1, 1, 1, 1};
inline const Color kMuted{0.72f, 0.75f, 0.8f, 1};
inline const Color kWarning{1.0f, 0.45f, 0.35f, 1};
inline const Color kOutline{0, 0, 0, 0.7f};
}  // namespace menu_look

/// A screen-space canvas on a new root object, drawn over the scene's own (sort order).
Object* MakeMenuCanvas(const std::string& name, int sortOrder);
/// A rounded panel centred at `offset` (units from the parent's centre).
Object* MakePanel(Object* parent, const std::string& name, Vec2 size, Vec2 offset = {0, 0});
/// A text label; `anchorY` is the height of its centre in the parent (0 bottom, 1 top) and
/// `y` an offset from there; it spans the parent's width less `inset` on each side.
Text* MakeLabel(Object* parent, const std::string& name, const std::string& text, float fontSize,
                float anchorY, float y, float height, float inset = 24.0f, bool bold = false);
/// A button at a position inside its parent (pivot at its centre, anchored at the parent's
/// top centre, `y` down from there), calling `onClick`.
Button* MakeButton(Object* parent, const std::string& name, const std::string& caption, Vec2 position,
                   Vec2 size, std::function<void()> onClick, bool accent = false);
/// The caption of a button made by MakeButton.
Text* CaptionOf(Button* button);

/// A settings row: a button showing "Label    value" that steps its value with left and
/// right (while it has the focus) and forward on a click or confirm.
class OptionRow : public Component, public IMoveHandler {
 public:
  std::string Label;
  /// Changes the value by one step (+1 or -1) and gives the new value's text.
  std::function<std::string(int step)> Step;

  bool OnMove(MoveDirection direction) override;
  /// Shows the value text.
  void Show(const std::string& value);
  void Click() { Show(Step ? Step(+1) : std::string()); }
};

/// Builds an OptionRow button: its caption is the label on the left and the value on the
/// right; `current` gives the value text to show first.
OptionRow* MakeOptionRow(Object* parent, const std::string& name, const std::string& label, Vec2 position,
                         Vec2 size, std::function<std::string(int step)> step, const std::string& current);

}  // namespace wf
