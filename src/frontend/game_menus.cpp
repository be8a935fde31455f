#include "frontend/game_menus.h"

#include <fmt/format.h>

#include <ctime>
#include <vector>

#include "core/mobile_platform.h"
#include "frontend/back.h"
#include "frontend/controls_screen.h"
#include "frontend/menu_grid.h"
#include "frontend/menu_widgets.h"
#include "frontend/player_settings.h"
#include "frontend/settings_page.h"
#include "frontend/viewer.h"
#include "input/mobile_ui.h"
#include "input/player_bindings.h"
#include "input/user_input.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/os/picture_path.h"
#include "platform/os/user_dirs.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/fit_on_screen.h"
#include "platform/ui/graphic.h"
#include "platform/ui/orientation_layout.h"
#include "platform/ui/ui_context.h"

namespace wf {

namespace {

constexpr int kMenuSortOrder = 100;
// On a phone the menu canvas draws a unit at about 0.4 CSS pixels: a button this tall is
// about 9 mm under the finger.
constexpr float kPhoneTarget = 136.0f;
constexpr double kMessageSeconds = 4.0;

RectTransform* Stretch(Object* o) {
  RectTransform* r = o->GetComponent<RectTransform>();
  if (!r) r = o->AddComponent<RectTransform>();
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({1, 1});
  r->SetSizeDelta({0, 0});
  return r;
}

EventSystem* EnsureEventSystem() {
  if (EventSystem* e = EventSystem::Current()) return e;
  // A scene without one (a test scene): the menus bring their own, silent until a page opens.
  Object* o = CreateObject("EventSystem");
  EventSystem* e = o->AddComponent<EventSystem>();
  e->SendNavigationEvents = false;
  return e;
}

}  // namespace

void GameMenus::VisitFields(FieldVisitor& f) { f("InLevel", InLevel); }

void GameMenus::Start() {
  EnsureEventSystem();
  Build();
}

void GameMenus::OnDestroy() {
  if (paused_) engine().GetTime().SetPaused(false);
  if (Object* c = canvas_.Get()) Destroy(c);
}

Object* GameMenus::Page(const std::string& name) const {
  if (name == "pause") return pausePage_.Get();
  if (name == "settings") return settingsPage_.Get();
  if (name == "controls") return controlsPage_.Get();
  if (name == "help") return helpPage_.Get();
  return nullptr;
}

void GameMenus::Build() {
  Object* canvas = MakeMenuCanvas(InLevel ? "PauseMenus" : "ShowroomMenus", kMenuSortOrder);
  canvas_ = canvas;
  Object* backdrop = CreateObject("Backdrop", canvas);
  Stretch(backdrop);
  Image* dim = backdrop->AddComponent<Image>();
  dim->SetColor({0, 0, 0, 0.5f});
  backdrop->SetActive(false);
  backdrop_ = backdrop;

  if (InLevel) {
    pausePage_ = BuildPause();
    if (IsMobilePlatform()) {
      // Phones have no P key: a pause button at the top of the screen, clear of the driving
      // controls along the bottom and sides.
      Button* b =
          MakeButton(canvas, "PauseButton", "II", {0, 70}, {kPhoneTarget, kPhoneTarget}, [this] { Pause(); });
      if (Image* img = b->object().GetComponent<Image>()) img->SetShape(ImageShape::Circle);
      // Along the right edge below the rig's "More" button: the top middle is the back
      // button's, the bottom corners the wheel's and the pedals'.
      RectTransform* r = RectOf(b->object());
      r->SetAnchorMin({1, 1});
      r->SetAnchorMax({1, 1});
      r->SetPivot({1, 1});
      r->SetAnchoredPosition({-20, -200});
      pauseButton_ = &b->object();
    }
  } else {
    const Vec2 size = IsMobilePlatform() ? Vec2{300, kPhoneTarget} : Vec2{220, 64};
    Button* b = MakeButton(canvas, "SettingsButton", "Settings", {0, 0}, size, [this] { Open("settings"); });
    RectTransform* r = RectOf(b->object());
    r->SetAnchorMin({1, 1});
    r->SetAnchorMax({1, 1});
    r->SetPivot({1, 1});
    r->SetAnchoredPosition({-40, -36});
    // Upright, the title takes the top: the bottom left corner, beside START.
    OrientationLayout* o = b->object().AddComponent<OrientationLayout>();
    o->Portrait.Set = true;
    o->Portrait.anchoring = {{0, 0}, {0, 0}, {0, 0}, {40, 40}, size};
    settingsButton_ = &b->object();
  }
  settingsPage_ = BuildSettings();
  helpPage_ = BuildHelp();
  {
    Object* page = MakePanel(canvas, "Controls", {1260, 1000});
    // Wider than an upright phone: shrunk to fit there rather than cut off at the edges.
    if (IsMobilePlatform()) page->AddComponent<FitOnScreen>()->Share = 0.96f;
    page->AddComponent<MenuPage>()->onBack = [this] { Open(controlsParent_); };
    ControlsScreen* controls = page->AddComponent<ControlsScreen>();
    controls->onBack = [this] { Open(controlsParent_); };
    controls->Build();
    page->SetActive(false);
    controlsPage_ = page;
  }

  Object* toast = CreateObject("Message", canvas);
  RectTransform* tr = toast->AddComponent<RectTransform>();
  // At the top, clear of the dashboard and the phone's pedals.
  tr->SetAnchorMin({0.5f, 1});
  tr->SetAnchorMax({0.5f, 1});
  tr->SetPivot({0.5f, 1});
  tr->SetAnchoredPosition({0, -150});
  tr->SetSizeDelta({1400, 64});
  Image* bg = toast->AddComponent<Image>();
  bg->SetShape(ImageShape::RoundedRectangle);
  bg->SetCornerRadius(14);
  bg->SetColor(menu_look::kPanel);
  bg->SetRaycastTarget(false);
  toastText_ = MakeLabel(toast, "Text", "", 24, 0.5f, 0, 60, 16, false);
  toast->SetActive(false);
  toast_ = toast;
}

Object* GameMenus::BuildPause() {
  Object* page = MakePanel(canvas_.Get(), "Pause", {560, 790});
  page->AddComponent<MenuPage>()->onBack = [this] { Resume(); };
  MakeLabel(page, "Title", "Paused", 44, 1, -60, 70, 24, true);
  struct Entry {
    const char* name;
    const char* caption;
    std::function<void()> action;
  };
  const Entry entries[] = {
      {"Resume", "Resume", [this] { Resume(); }},
      {"Restart", "Restart level", [this] { RestartLevel(); }},
      {"Settings", "Settings", [this] { Open("settings"); }},
      {"Controls", "Controls", [this] { Open("controls"); }},
      {"Help", "Help", [this] { Open("help"); }},
      {"Screenshot", "Screenshot", [this] { TakeScreenshot(); }},
      {"Photo", "Photo", [this] { EnterPhoto(); }},
      {"Showroom", "Back to showroom", [this] { BackToShowroom(); }},
  };
  if (IsMobilePlatform()) {
    // Finger-sized: two columns on a screen held sideways, one upright, the panel fitted to
    // the screen.
    MenuGridStyle style;
    style.top = 110;
    std::vector<Object*> items;
    for (const Entry& e : entries)
      items.push_back(
          &MakeButton(page, e.name, e.caption, {0, 0}, style.cell, e.action, std::string(e.name) == "Resume")
               ->object());
    LayOutForTouch(page, items, style);
  } else {
    float y = 150;
    for (const Entry& e : entries) {
      MakeButton(page, e.name, e.caption, {0, y}, {440, 70}, e.action, std::string(e.name) == "Resume");
      y += 80;
    }
  }
  page->SetActive(false);
  return page;
}

Object* GameMenus::BuildSettings() {
  Object* page = MakeSettingsPage(
      engine(), canvas_.Get(), [this] { Open("controls"); }, [this] { Open(settingsParent_); });
  page->AddComponent<MenuPage>()->onBack = [this] { Open(settingsParent_); };
  page->SetActive(false);
  return page;
}

namespace {

/// The keys and buttons of the player's bindings as they are now, and the fixed keys.
std::string HelpText(const PlayerBindings& bindings) {
  auto keys = [&](const char* action) {
    std::string out;
    for (DeviceKind kind : {DeviceKind::Keyboard, DeviceKind::Gamepad}) {
      bool first = true;
      for (const std::string& p : bindings.PathsOf(action, kind)) {
        if (!out.empty()) out += kind == DeviceKind::Gamepad && first ? " | " : ", ";
        out += ControlDisplayName(p);
        first = false;
      }
    }
    return out;
  };
  return fmt::format(
      "Drive: {0}\nBrake and reverse: {1}\nSteer: {2}\nHand brake: {3}\nGear up: {4}\nGear down: {5}\n"
      "Lights: {6}    Reset car: {7}\nChange view: {8}    Trailer: {9}\n\n"
      "P or Start: pause    F12: screenshot\nF1: help panel    F2: reset car    F3: restart level\n"
      "N: next car    Keypad + and -: game speed    Esc: showroom",
      keys("Acceleration"), keys("BrakeReverse"), keys("Steer"), keys("HandBrake"), keys("NextGear"),
      keys("PrevGear"), keys("Lights"), keys("ResetCar"), keys("ChangeView"), keys("ConnectTrailer"));
}

}  // namespace

Object* GameMenus::BuildHelp() {
  Object* page = MakePanel(canvas_.Get(), "Help", {900, 740});
  if (IsMobilePlatform()) page->AddComponent<FitOnScreen>()->Share = 0.96f;
  page->AddComponent<MenuPage>()->onBack = [this] { Open(InLevel ? "pause" : ""); };
  MakeLabel(page, "Title", "Help", 44, 1, -56, 70, 24, true);
  Text* body = MakeLabel(page, "Text", HelpText(PlayerBindings::Of(engine())), 26, 0.5f, 20, 520, 56, false);
  body->SetAlignment(TextAnchor::MiddleLeft);
  helpText_ = body;
  MakeButton(
      page, "Back", "Back", {0, 660}, {340, 68}, [this] { Open(InLevel ? "pause" : ""); }, true);
  page->SetActive(false);
  return page;
}

void GameMenus::Open(const std::string& page) {
  if (page == "settings" && (page_ == "pause" || page_.empty()))
    settingsParent_ = page_.empty() ? "" : "pause";
  if (page == "settings" && !InLevel) settingsParent_.clear();
  if (page == "controls" && page_ != "controls") controlsParent_ = page_;
  for (const char* name : {"pause", "settings", "controls", "help"})
    if (Object* p = Page(name)) p->SetActive(page == name);
  page_ = page;
  Object* open = Page(page);
  if (Object* b = backdrop_.Get()) b->SetActive(open != nullptr);
  if (Object* b = pauseButton_.Get()) b->SetActive(open == nullptr);
  // The help follows the bindings the player may have just changed.
  if (Text* help = helpText_.Get(); help && page == "help")
    help->SetText(HelpText(PlayerBindings::Of(engine())));
  if (ControlsScreen* c = controlsPage_ ? controlsPage_->GetComponent<ControlsScreen>() : nullptr) {
    if (page == "controls")
      c->Refresh();
    else
      c->StopListening();
  }
  EventSystem* events = EventSystem::Current();
  if (!events) return;
  if (open) {
    UiContext::Of(engine()).LayoutAll();
    events->SetFocusRoot(open);
  } else {
    events->SetFocusRoot(nullptr);
    if (Object* s = settingsButton_.Get()) events->SetSelected(s);
  }
}

void GameMenus::SetPlayerInput(bool enabled) {
  for (UserInput* u : FindObjectsOfType<UserInput>()) u->OnSetPause(!enabled);
}

void GameMenus::Pause() {
  if (!InLevel || paused_) return;
  // A replay or photo mode has the screen with the interface hidden: a menu opened now
  // would be invisible while they run on behind it. Their own keys pause them.
  if (const Object* c = canvas_.Get()) {
    const Canvas* menus = c->GetComponent<Canvas>();
    if (menus && !menus->Enabled()) return;
  }
  paused_ = true;
  engine().GetTime().SetPaused(true);
  SetPlayerInput(false);
  Open("pause");
}

void GameMenus::Resume() {
  if (!paused_) return;
  paused_ = false;
  engine().GetTime().SetPaused(false);
  SetPlayerInput(true);
  Open("");
}

void GameMenus::RestartLevel() {
  Scene& scene = engine().Scenes().ActiveScene();
  if (scene.BuildIndex() < 0) {
    ShowMessage("This level is not in the build list and cannot be restarted");
    return;
  }
  Resume();
  engine().Scenes().LoadScene(scene.BuildIndex(), LoadSceneMode::Single);
}

void GameMenus::BackToShowroom() {
  Resume();
  ReturnToShowroom(engine());
}

void GameMenus::TakeScreenshot() {
  RenderSystem* render = engine().Get<RenderSystem>();
  if (!render || !render->HasWindow()) {
    ShowMessage("Screenshots need a window");
    return;
  }
  const std::string path = NewPicturePath(UserPicturesFolder(), std::time(nullptr));
  if (path.empty()) {
    ShowMessage("No pictures folder to save the screenshot in");
    log::Error("[GameMenus] No pictures folder could be found or made for a screenshot");
    return;
  }
  if (!render->RequestScreenshot(path)) return;
  shotPath_ = path;
  shotPending_ = true;
  // The picture is of the game, not of the menu over it.
  if (Object* c = canvas_.Get()) c->SetActive(false);
}

namespace {
struct MenuHooks {
  std::function<void()> photo;
};
}  // namespace

std::function<void()>& GameMenus::PhotoAction(Engine& engine) { return engine.Statics<MenuHooks>().photo; }

void GameMenus::EnterPhoto() {
  const std::function<void()>& photo = PhotoAction(engine());
  if (!photo) {
    ShowMessage("Photo mode is not available here");
    return;
  }
  Resume();
  photo();
}

void GameMenus::ShowMessage(const std::string& text) {
  message_ = text;
  if (Text* t = toastText_.Get()) t->SetText(text);
  if (Object* t = toast_.Get()) t->SetActive(true);
  toastUntil_ = engine().GetTime().UnscaledTime() + kMessageSeconds;
  log::Info("[GameMenus] {0}", text);
}

void GameMenus::Update() {
  if (!settingsApplied_) {
    // After every start step: scene components (the showroom, frame-rate switches) set their
    // own frame-rate caps as they start and the rig made at the level's start picks its first
    // touch layout; the player's settings come last.
    settingsApplied_ = true;
    PlayerSettings::Load(engine()).Apply(engine());
  }
  const double now = engine().GetTime().UnscaledTime();
  if (shotPending_) {
    RenderSystem* render = engine().Get<RenderSystem>();
    if (!render || !render->ScreenshotPending()) {
      shotPending_ = false;
      if (Object* c = canvas_.Get()) c->SetActive(true);
      if (render && render->LastScreenshotOk())
        ShowMessage("Screenshot saved to " + shotPath_);
      else
        ShowMessage("The screenshot could not be saved to " + shotPath_);
    }
  }
  if (Object* t = toast_.Get(); t && t->ActiveSelf() && now >= toastUntil_) t->SetActive(false);
  if (Object* b = pauseButton_.Get(); b && page_.empty()) {
    // The rig's panel of extra buttons slides open over the pause button's corner: the
    // buttons under a finger there must be the panel's.
    if (!rigPanel_ && now >= nextRigPanelLookup_) {
      nextRigPanelLookup_ = now + 0.5;
      auto panels = FindObjectsOfType<MobileButtonsPanel>();
      if (!panels.empty()) rigPanel_ = panels.front();
    }
    const MobileButtonsPanel* panel = rigPanel_.Get();
    const bool show = !(panel && panel->IsActiveAndEnabled() && panel->IsOpen());
    if (b->ActiveSelf() != show) b->SetActive(show);
  }

  InputSystem* input = InputSystem::Current();
  if (!input) return;
  Keyboard* kb = input->keyboard();
  if (kb && kb->WasPressedThisFrame("f12") && !shotPending_) TakeScreenshot();
  ControlsScreen* controls = controlsPage_ ? controlsPage_->GetComponent<ControlsScreen>() : nullptr;
  if (controls && controls->Listening()) return;  // the next key is the one being bound
  bool start = false;
  for (Gamepad* pad : input->gamepads())
    start |= pad->connected() && pad->Button("start").WasPressedThisFrame();
  const bool p = kb && kb->WasPressedThisFrame("p");
  if (InLevel && (p || start)) {
    if (paused_)
      Resume();
    else
      Pause();
  } else if (!InLevel && start) {
    Open(page_.empty() ? "settings" : "");
  }
  // A car changed while paused brings a new rig whose input starts enabled.
  if (paused_) SetPlayerInput(false);
  if (!InLevel) FollowLevelPanel();
}

void GameMenus::FollowLevelPanel() {
  // The showroom's level list opens over the scene: the focus goes into it, so a gamepad
  // player picks a level with the next press, and back to the start button when it closes.
  if (!levelPanel_) {
    for (Viewer* v : FindObjectsOfType<Viewer>())
      if (!v->isGame && v->levels) levelPanel_ = v->levels.Get();
    if (!levelPanel_) return;
  }
  const bool shown = levelPanel_->ActiveInHierarchy();
  if (shown == levelPanelShown_) return;
  levelPanelShown_ = shown;
  EventSystem* events = EventSystem::Current();
  if (!events || !events->HighlightShown()) return;
  if (shown) {
    for (Object* o : events->Selectables())
      if (o->transform().Parent() == &levelPanel_->transform()) {
        events->SetSelected(o);
        break;
      }
  } else if (events->FirstSelected) {
    events->SetSelected(events->FirstSelected.Get());
  }
}

}  // namespace wf
