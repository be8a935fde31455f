#include "platform/render/quality_settings.h"

#include <algorithm>

#include "platform/scene/engine.h"

namespace wf {
namespace {

struct QualityState {
  std::vector<QualityLevel> levels = {
      {"Low", 0, 40.0f, 0, 4, 0.5f, false, 0.35f},
      // Phones start here: a shadow map a quarter of High's texels, over a shorter distance,
      // few lights per draw and fewer particles; their GPUs pay for every pixel, and the
      // drawing buffer is already scaled for the frame budget.
      {"Medium", 1024, 50.0f, 1, 6, 0.75f, false, 0.6f},
      {"High", 2048, 80.0f, 1, 16, 1.0f, true, 1.0f},
      {"Ultra", 4096, 120.0f, 2, 32, 1.5f, true, 1.0f},
  };
  std::vector<std::string> names;
  int current = 2;
  int targetFrameRate = -1;
  QualityState() { Rename(); }
  void Rename() {
    names.clear();
    for (const auto& l : levels) names.push_back(l.name);
  }
};

// With no current engine, callers share one static fallback state.
QualityState& State() {
  static QualityState fallback;
  Engine* e = Engine::Current();
  return e ? e->Statics<QualityState>() : fallback;
}

}  // namespace

const std::vector<std::string>& QualitySettings::Names() { return State().names; }
int QualitySettings::GetQualityLevel() { return State().current; }
int QualitySettings::LevelCount() { return static_cast<int>(State().levels.size()); }

void QualitySettings::SetQualityLevel(int index) {
  QualityState& s = State();
  if (s.levels.empty()) return;
  s.current = std::clamp(index, 0, static_cast<int>(s.levels.size()) - 1);
}

// An empty list yields a level with the struct's defaults. The reference points into the list, so
// SetLevels invalidates it.
const QualityLevel& QualitySettings::Current() {
  static const QualityLevel kNone{"Default"};
  const QualityState& s = State();
  return s.levels.empty() ? kNone : s.levels[s.current];
}

void QualitySettings::SetLevels(std::vector<QualityLevel> levels, int current) {
  QualityState& s = State();
  s.levels = std::move(levels);
  s.Rename();
  // Index 7 with three levels becomes 2; an empty list stores 0.
  s.current = s.levels.empty() ? 0 : std::clamp(current, 0, static_cast<int>(s.levels.size()) - 1);
}

int QualitySettings::DefaultLevel(bool phone) {
  const QualityState& s = State();
  if (phone)
    for (size_t i = 0; i < s.levels.size(); ++i)
      if (s.levels[i].name == "Medium") return static_cast<int>(i);
  return s.current;
}

int Application::TargetFrameRate() { return State().targetFrameRate; }
// Zero and negative rates are stored as -1.
void Application::SetTargetFrameRate(int fps) { State().targetFrameRate = fps <= 0 ? -1 : fps; }

}  // namespace wf
