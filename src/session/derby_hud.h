// The derby on the screen: a damage meter per car (name and a bar that empties and reddens as
// the car is hurt; a car that is out greys out with the reason), the match time and the cars
// left, and at the end the results: the order the cars finished in with their damage dealt and
// hits, and a Restart button that runs the derby again.
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class Button;
class Image;
class Object;
class RectTransform;
class Text;

class DerbyHud : public Component {
 public:
  // Authored (paths inside the HUD's template).
  /// One meter row, inactive, copied for each car.
  Ref<Object> Row;
  Ref<RectTransform> Meters;
  Ref<Text> Timer;
  Ref<Object> Results;
  Ref<Text> ResultsTitle;
  Ref<Text> ResultsBody;
  Ref<Button> Restart;

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void Update() override;

 private:
  struct Meter {
    Ref<Text> name;
    Ref<Image> bar;
    Ref<RectTransform> rect;
  };
  /// Places the panel and its rows for the screen: see the .cpp.
  void Layout();
  void ShowResults();

  std::vector<Meter> meters_;
  bool resultsShown_ = false;
  bool layoutUpright_ = false;
};

}  // namespace wf
