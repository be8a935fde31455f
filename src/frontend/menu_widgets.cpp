/*
 * Builds menu widgets as trees of objects: Place gives an object its rectangle, AddText its styled
 * text, and the Make functions combine them with images and buttons. An option row is a MakeButton
 * button with a second text child and an OptionRow component; a click or a sideways move runs its
 * Step callback, and Show writes the text that comes back. The texts are found again by the child
 * names "Caption" and "Value", so those names must match wherever they are created and looked up.
 */
#include "frontend/menu_widgets.h"

#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace wf {

namespace {

// With equal anchors `size` is the element's own size; with anchors apart it is added to the span
// between them, so callers pass negative values as insets.
RectTransform* Place(Object* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
  RectTransform* r = o->GetComponent<RectTransform>();
  if (!r) r = o->AddComponent<RectTransform>();
  r->SetAnchorMin(anchorMin);
  r->SetAnchorMax(anchorMax);
  r->SetPivot(pivot);
  r->SetAnchoredPosition(pos);
  r->SetSizeDelta(size);
  return r;
}

Text* AddText(Object* o, const std::string& text, float size, bool bold, TextAnchor align) {
  Text* t = o->AddComponent<Text>();
  t->SetText(text);
  t->SetFontSize(size);
  t->SetBold(bold);
  t->SetAlignment(align);
  t->SetColor(menu_look::kText);
  t->SetOutlineColor(menu_look::kOutline);
  t->SetOutlineWidth(1.5f);
  return t;
}

}  // namespace

Object* MakeMenuCanvas(const std::string& name, int sortOrder) {
  Object* root = CreateObject(name);
  // Inactive while set up: the canvas takes its place among the others as it is enabled.
  root->SetActive(false);
  Canvas* c = root->AddComponent<Canvas>();
  c->ReferenceResolution = {1920, 1080};
  c->MatchWidthOrHeight = 0.5f;
  c->SortOrder = sortOrder;
  root->SetActive(true);
  return root;
}

Object* MakePanel(Object* parent, const std::string& name, Vec2 size, Vec2 offset) {
  Object* o = CreateObject(name, parent);
  Place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size);
  Image* img = o->AddComponent<Image>();
  img->SetShape(ImageShape::RoundedRectangle);
  img->SetCornerRadius(24);
  img->SetColor(menu_look::kPanel);
  img->SetRaycastTarget(true);  // clicks on the panel do not reach what is behind it
  return o;
}

Text* MakeLabel(Object* parent, const std::string& name, const std::string& text, float fontSize,
                float anchorY, float y, float height, float inset, bool bold) {
  Object* o = CreateObject(name, parent);
  // Stretched across the parent's width: an inset of 24 makes the label 48 units narrower than its
  // parent.
  Place(o, {0, anchorY}, {1, anchorY}, {0.5f, 0.5f}, {0, y}, {-2 * inset, height});
  Text* t = AddText(o, text, fontSize, bold, TextAnchor::MiddleCenter);
  t->SetWrap(true);
  return t;
}

Button* MakeButton(Object* parent, const std::string& name, const std::string& caption, Vec2 position,
                   Vec2 size, std::function<void()> onClick, bool accent) {
  Object* o = CreateObject(name, parent);
  Place(o, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {position.x, -position.y}, size);
  Image* img = o->AddComponent<Image>();
  img->SetShape(ImageShape::RoundedRectangle);
  img->SetCornerRadius(14);
  img->SetColor(accent ? menu_look::kAccent : menu_look::kButton);
  Button* b = o->AddComponent<Button>();
  b->PressedColor = {0.75f, 0.75f, 0.78f, 1};
  // An empty callback adds no listener; MakeOptionRow relies on this and attaches its own
  // afterwards.
  if (onClick) b->OnClick().AddListener(std::move(onClick));
  Object* label = CreateObject("Caption", o);
  Place(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-24, 0});
  // The height picks the font: a row 56 high gets 24, a button 68 high gets 30.
  AddText(label, caption, size.y >= 60 ? 30.0f : 24.0f, true, TextAnchor::MiddleCenter);
  return b;
}

Text* CaptionOf(Button* button) {
  if (!button) return nullptr;
  // Gives nullptr for a null button, or one without a "Caption" child or a Text on it, so callers
  // check the result.
  Transform* t = button->object().transform().Find("Caption");
  return t ? t->object().GetComponent<Text>() : nullptr;
}

bool OptionRow::OnMove(MoveDirection direction) {
  // Up and down are reported as not handled; left and right count as handled even when no Step is
  // set.
  if (direction != MoveDirection::Left && direction != MoveDirection::Right) return false;
  if (Step) Show(Step(direction == MoveDirection::Right ? +1 : -1));
  return true;
}

void OptionRow::Show(const std::string& value) {
  Transform* l = object().transform().Find("Caption");
  Transform* v = object().transform().Find("Value");
  // The caption is rewritten from Label as well, so Label has to be set before the first Show or
  // the caption goes blank.
  if (l)
    if (Text* t = l->object().GetComponent<Text>()) t->SetText(Label);
  if (v)
    if (Text* t = v->object().GetComponent<Text>()) t->SetText("<  " + value + "  >");
}

OptionRow* MakeOptionRow(Object* parent, const std::string& name, const std::string& label, Vec2 position,
                         Vec2 size, std::function<std::string(int step)> step, const std::string& current) {
  Button* b = MakeButton(parent, name, label, position, size, nullptr);
  if (Text* caption = CaptionOf(b)) caption->SetAlignment(TextAnchor::MiddleLeft);
  Object* value = CreateObject("Value", &b->object());
  // The right half of the row, inset: on a row 720 wide the box is 348 wide and ends 18 units
  // before the right edge.
  Place(value, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {-12, 0}, {-12, 0});
  Text* vt = AddText(value, "", 26.0f, true, TextAnchor::MiddleRight);
  vt->SetColor({0.55f, 0.78f, 1.0f, 1});
  OptionRow* row = b->object().AddComponent<OptionRow>();
  row->Label = label;
  row->Step = std::move(step);
  row->Show(current);
  OptionRow* self = row;
  // The listener holds a Ref and checks it on each click, so it does not depend on a raw pointer
  // to the row.
  Ref<OptionRow> ref(self);
  b->OnClick().AddListener([ref] {
    if (OptionRow* r = ref.Get()) r->Click();
  });
  return row;
}

}  // namespace wf
