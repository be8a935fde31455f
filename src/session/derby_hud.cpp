#include "session/derby_hud.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/mobile_platform.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "session/derby_match.h"

namespace wf {
namespace {

constexpr float kRowHeight = 34.0f;
constexpr float kColumnWidth = 380.0f;
// Rows one column holds on a desktop above the dial (of a 1080-unit-high screen).
constexpr int kDesktopColumnRows = 16;

/// Green when whole, through yellow, to red when wrecked.
Color DamageColor(float damage) {
  const float d = std::clamp(damage, 0.0f, 1.0f);
  return d < 0.5f ? Color{0.3f + 1.3f * d, 0.85f, 0.3f, 1}
                  : Color{0.95f, 0.85f - 1.3f * (d - 0.5f), 0.25f, 1};
}

template <class T>
T* Child(Object& o, const char* name) {
  for (Transform* c : o.transform().Children())
    if (c->object().Name() == name) return c->object().GetComponent<T>();
  return nullptr;
}

}  // namespace

void DerbyHud::VisitFields(FieldVisitor& f) {
  f("Row", Row);
  f("Meters", Meters);
  f("Timer", Timer);
  f("Results", Results);
  f("ResultsTitle", ResultsTitle);
  f("ResultsBody", ResultsBody);
  f("Restart", Restart);
}

void DerbyHud::Start() {
  DerbyMatch* match = DerbyMatch::Instance();
  if (!match || !match->Running() || !Row) {
    object().SetActive(false);
    return;
  }
  const auto& entrants = match->Entrants();
  for (size_t i = 0; i < entrants.size(); ++i) {
    Object* row =
        Instantiate(*Row.Get(), Row->transform().Parent() ? &Row->transform().Parent()->object() : nullptr);
    row->SetActive(true);
    meters_.push_back(
        {Child<Text>(*row, "Name"), Child<Image>(*row, "Bar"), row->GetComponent<RectTransform>()});
  }
  Layout();
  if (Button* b = Restart.Get()) {
    Engine* e = &engine();
    b->OnClick().AddListener([e] {
      // Again from the start, with the same field: the run's derby options are kept.
      const Scene& scene = e->Scenes().ActiveScene();
      if (scene.BuildIndex() >= 0) e->Scenes().LoadScene(scene.BuildIndex());
    });
  }
}

void DerbyHud::Layout() {
  const ScreenInfo& screen = engine().Statics<ScreenInfo>();
  const bool phone = IsMobilePlatform(), upright = screen.height > screen.width;
  layoutUpright_ = upright;
  // Desktops: one column in the top right corner, two once a full field would reach down to
  // the dial in the bottom right. Phones hold their buttons along the top and in the
  // right-hand corner, and upright the dial at the top: there, one column down the left under
  // the dial; on their side, two columns across the top under the back button, above the car.
  const int n = static_cast<int>(meters_.size());
  const bool split = phone ? !upright : n > kDesktopColumnRows;
  const int perColumn = split ? (n + 1) / 2 : n;
  const int columns = n > perColumn ? 2 : 1;
  for (int i = 0; i < n; ++i)
    if (RectTransform* rt = meters_[static_cast<size_t>(i)].rect.Get())
      rt->SetAnchoredPosition({14.0f + kColumnWidth * static_cast<float>(i / perColumn),
                               -52.0f - kRowHeight * static_cast<float>(i % perColumn)});
  RectTransform* m = Meters.Get();
  if (!m) return;
  m->SetSizeDelta({28.0f + kColumnWidth * static_cast<float>(columns) - 8.0f,
                   64.0f + kRowHeight * static_cast<float>(perColumn)});
  const Vec2 corner = !phone ? Vec2{1, 1} : upright ? Vec2{0, 1} : Vec2{0.5f, 1};
  m->SetAnchorMin(corner);
  m->SetAnchorMax(corner);
  m->SetPivot(corner);
  m->SetAnchoredPosition(!phone ? Vec2{-24, -24} : upright ? Vec2{24, -480} : Vec2{0, -120});
}

void DerbyHud::Update() {
  DerbyMatch* match = DerbyMatch::Instance();
  if (!match) return;
  const ScreenInfo& screen = engine().Statics<ScreenInfo>();
  if ((screen.height > screen.width) != layoutUpright_) Layout();  // the phone was turned
  const auto& entrants = match->Entrants();
  int driving = 0;
  for (size_t i = 0; i < entrants.size() && i < meters_.size(); ++i) {
    const DerbyEntrant& e = entrants[i];
    driving += e.Driving() ? 1 : 0;
    if (Text* t = meters_[i].name.Get()) {
      t->SetText(e.name);
      t->SetBold(e.player);
      t->SetColor(e.Driving() ? Color::White() : Color{0.6f, 0.6f, 0.65f, 1});
    }
    if (Image* bar = meters_[i].bar.Get()) {
      bar->SetFillAmount(1.0f - e.damage);
      bar->SetColor(e.Driving() ? DamageColor(e.damage) : Color{0.4f, 0.4f, 0.45f, 1});
    }
  }
  if (Text* t = Timer.Get()) {
    const int s = static_cast<int>(match->Elapsed());
    t->SetText(fmt::format("Derby {0}:{1:02d}, {2} left", s / 60, s % 60, driving));
  }
  if (match->Over() && !resultsShown_) ShowResults();
}

void DerbyHud::ShowResults() {
  resultsShown_ = true;
  DerbyMatch* match = DerbyMatch::Instance();
  std::vector<const DerbyEntrant*> order;
  for (const DerbyEntrant& e : match->Entrants()) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->place < b->place; });
  std::string body;
  for (const DerbyEntrant* e : order)
    body += fmt::format(
        "{0:>2}.  {1:<8}  dealt {2:>3.0f}%  in {3:>2} hits   {4}\n", e->place, e->name,
        e->damageDealt * 100.0f, e->hitsDealt,
        e->Driving() ? std::string("still driving")
                     : fmt::format("{0} at {1}:{2:02d}", DerbyOutReasonName(e->out),
                                   static_cast<int>(e->outTime) / 60, static_cast<int>(e->outTime) % 60));
  const DerbyEntrant* w = match->Winner();
  if (Text* t = ResultsTitle.Get())
    t->SetText(w && w->player ? "You win the derby!"
                              : fmt::format("{0} wins the derby", w ? w->name : "Nobody"));
  if (Text* t = ResultsBody.Get()) t->SetText(body);
  if (Object* r = Results.Get()) {
    // As tall as the list needs.
    if (auto* rt = r->GetComponent<RectTransform>())
      rt->SetSizeDelta(
          {rt->SizeDelta().x, std::max(420.0f, 230.0f + kRowHeight * static_cast<float>(order.size()))});
    r->SetActive(true);
  }
}

}  // namespace wf
