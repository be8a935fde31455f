/*
 * Runs four independent widgets. The fading hint is a one-shot task started by a trigger event,
 * which ends by destroying its object. The two switches act on global application and quality
 * settings when clicked, and the quality one also writes its choice to the preferences, from which
 * Start applies it again. The frame counter gathers time and frames in LateUpdate and writes their
 * quotient once per window.
 */
#include "ui/widgets.h"

#include <fmt/format.h>

#include <cfenv>
#include <cmath>

#include "platform/render/quality_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/store/prefs_store.h"
#include "platform/time/task_scheduler.h"
#include "platform/ui/graphic.h"
#include "platform/ui/world_text.h"

namespace wf {

namespace {
/// Nearest integer, halves to the even neighbour.
int RoundHalfEven(float v) {
  // nearbyint follows the thread's rounding mode, so it is set for this call and then put back.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const float r = std::nearbyint(v);
  std::fesetround(saved);
  return static_cast<int>(r);
}
}  // namespace

// --- DisappearingText ------------------------------------------------------------------------

void DisappearingText::VisitFields(FieldVisitor& f) {
  f("Text", Text);
  f("DisappearTime", DisappearTime);
  f("Action", Action);
}

bool DisappearingText::IsFading() const { return fade_ != 0 && engine().Tasks().IsRunning(fade_); }

void DisappearingText::OnTriggerEnter(Collider&) {
  if (Action == DisappearAction::WhenEntered) StartFade();
}

void DisappearingText::OnTriggerExit(Collider&) {
  if (Action == DisappearAction::WhenExited) StartFade();
}

void DisappearingText::StartFade() {
  // One fade per hint: a trigger event during the fade (or after it) is ignored.
  if (faded_ || IsFading()) return;
  // Never cleared, so a hint that has begun to fade cannot start again.
  faded_ = true;
  fade_ = StartTask(OnDisappear());
}

FrameTask DisappearingText::OnDisappear() {
  float timer = DisappearTime;
  for (;;) {
    // Tested before the division below, so a DisappearTime of 0 removes the object at once. The
    // negated form also ends the loop on NaN.
    if (!(timer > 0.0f)) {
      Destroy(&object());
      co_return;
    }
    timer -= engine().GetTime().DeltaTime();
    // With 3 s and a 0.5 s frame the first alpha is 2.5 / 3, about 0.83.
    if (WorldText* t = Text.Get()) t->SetAlpha(timer / DisappearTime);
    co_await NextFrame{};
  }
}

// --- TargetFrameSwitch -----------------------------------------------------------------------

void TargetFrameSwitch::VisitFields(FieldVisitor& f) { f("CurrentFpsText", CurrentFpsText); }

void TargetFrameSwitch::Start() { Application::SetTargetFrameRate(60); }

void TargetFrameSwitch::OnPointerClick(PointerEventData&) {
  // Any rate other than 60, not just 30, switches to 60.
  const int fps = Application::TargetFrameRate() == 60 ? 30 : 60;
  Application::SetTargetFrameRate(fps);
  if (wf::Text* t = CurrentFpsText.Get()) t->SetText(fmt::format("Max FPS: {0}", fps));
}

// --- QualitySwitch ---------------------------------------------------------------------------

void QualitySwitch::VisitFields(FieldVisitor& f) { f("CurrentFpsText", CurrentFpsText); }

int QualitySwitch::QualityIndex() const {
  return engine().Prefs().GetInt(kPrefsKey, QualitySettings::GetQualityLevel());
}

void QualitySwitch::SetQualityIndex(int index) { engine().Prefs().SetInt(kPrefsKey, index); }

void QualitySwitch::Start() { Apply(QualityIndex()); }

void QualitySwitch::OnPointerClick(PointerEventData&) {
  const int count = QualitySettings::LevelCount();
  if (count <= 0) return;
  // The stored level may lie outside the list. With 6 levels, 9 gives 10 % 6 = 4, while -5 gives
  // -4, as the remainder keeps the sign, and adding 6 makes it 2.
  int next = (QualityIndex() + 1) % count;
  if (next < 0) next += count;
  SetQualityIndex(next);
  Apply(next);
}

void QualitySwitch::Apply(int index) {
  const int count = QualitySettings::LevelCount();
  if (count <= 0) return;
  // A stored level may no longer exist (the list of levels changed): use the nearest one,
  // so the label and the applied level agree and nothing reads past the list.
  index = index < 0 ? 0 : (index >= count ? count - 1 : index);
  // Only the applied level is clamped; the stored preference stays as it was.
  QualitySettings::SetQualityLevel(index);
  const auto& names = QualitySettings::Names();
  const std::string name =
      index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : std::to_string(index);
  if (wf::Text* t = CurrentFpsText.Get()) t->SetText(fmt::format("Quality: {0}", name));
}

// --- FPSCounter ------------------------------------------------------------------------------

void FPSCounter::VisitFields(FieldVisitor& f) { f("UpdateTime", UpdateTime); }

void FPSCounter::Start() { Text = GetComponent<wf::Text>(); }

void FPSCounter::LateUpdate() {
  // Timer > 0 as well: with an UpdateTime of 0 the first frame would divide 0 by 0.
  if (Timer >= UpdateTime && Timer > 0.0f) {
    if (wf::Text* t = Text.Get())
      t->SetText(std::to_string(RoundHalfEven(static_cast<float>(FpsCount) / Timer)));
    FpsCount = 0;
    Timer = 0.0f;
  } else {
    Timer += engine().GetTime().DeltaTime();
    FpsCount += 1;
  }
}

}  // namespace wf
