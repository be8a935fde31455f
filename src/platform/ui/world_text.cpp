#include "platform/ui/world_text.h"

#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/ui/ui_context.h"

namespace wf {

void WorldText::VisitFields(FieldVisitor& f) {
  f("Color", color_);
  look_.VisitFields(f);
}

void WorldText::OnEnable() { UiContext::Of(engine()).AddWorldText(this); }
void WorldText::OnDisable() { UiContext::Of(engine()).RemoveWorldText(this); }

bool WorldText::ScreenPosition(Vec2& out) const {
  return UiContext::Of(engine()).ProjectToScreen(transform().Position(), out);
}

TextLayout WorldText::LayoutOnScreen() {
  Vec2 at;
  if (!ScreenPosition(at)) return {};
  UiContext& ui = UiContext::Of(engine());
  FontFace* face = FaceFor(ui.Fonts(), look_);
  if (!face) return {};
  TextStyle style;
  style.fontSize = look_.fontSize;
  style.alignment = look_.alignment;
  style.lineSpacing = look_.lineSpacing;
  // A zero-size box at the projected point: the alignment says which side of the point the
  // text block lies on (centred on it by default).
  return LayoutText(*face, ui.Fonts().Atlas(), look_.text, Rect(at.x, at.y, 0, 0), style);
}

}  // namespace wf
