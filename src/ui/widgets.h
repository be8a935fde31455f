// Small in-game widgets: a world hint that fades out when something passes its trigger zone,
// a frame-rate cap switch, a quality level switch and a frame-rate read-out.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/event_system.h"

namespace wf {

class Text;
class WorldText;

enum class DisappearAction { WhenEntered = 0, WhenExited = 1 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(DisappearAction) { return static_cast<int>(DisappearAction::WhenExited); }

/// A hint text in the world that fades out over DisappearTime seconds once something enters
/// (or leaves) the trigger zone on its object, then removes its object. It fades only once.
class DisappearingText : public Component {
 public:
  Ref<WorldText> Text;
  float DisappearTime = 3.0f;  ///< seconds
  DisappearAction Action = DisappearAction::WhenEntered;

  void VisitFields(FieldVisitor& f) override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  bool IsFading() const;

 private:
  void StartFade();
  FrameTask OnDisappear();
  TaskId fade_ = 0;
  bool faded_ = false;
};

/// A button that switches the application's target frame rate between 60 and 30.
class TargetFrameSwitch : public Component, public IPointerClickHandler {
 public:
  Ref<wf::Text> CurrentFpsText;

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void OnPointerClick(PointerEventData& e) override;
};

/// A button that cycles the rendering quality level and remembers it under "Quality".
class QualitySwitch : public Component, public IPointerClickHandler {
 public:
  static constexpr const char* kPrefsKey = "Quality";
  /// Shows the quality level's name, despite its name.
  Ref<wf::Text> CurrentFpsText;

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void OnPointerClick(PointerEventData& e) override;

  /// The stored level; the platform's current level when nothing is stored.
  int QualityIndex() const;
  void SetQualityIndex(int index);

 private:
  void Apply(int index);
};

/// Frames per second, averaged over windows of UpdateTime seconds, shown on the text label
/// of its own object.
class FPSCounter : public Component {
 public:
  float UpdateTime = 0.3f;  ///< seconds per read-out
  int FpsCount = 0;         ///< frames counted in the current window
  float Timer = 0.0f;       ///< seconds accumulated in the current window

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void LateUpdate() override;

 private:
  Ref<wf::Text> Text;
};

}  // namespace wf
