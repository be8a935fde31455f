#include "frontend/viewer.h"

#include <utility>

#include "core/derby_options.h"
#include "core/user_car_list.h"
#include "frontend/load_level.h"
#include "frontend/return_reminder.h"
#include "frontend/scene_loader_additive.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "vehicle/car_controller.h"
#include "vehicle/player_car.h"

namespace wf {

namespace {

constexpr const char* kCarSelected = "car_selected";
/// Opacity of a paint toggle's caption while the vehicle on display cannot be painted.
constexpr float kDisabledCaptionAlpha = 0.35f;
/// Frame rates the game runs at: 30 when that was chosen, 60 otherwise.
constexpr int kLowFrameRate = 30;
constexpr int kFrameRate = 60;
/// Spot light after a vehicle change, and the per-frame ramp up to its full opening.
constexpr float kClosedSpotAngle = 11.0f, kClosedIntensity = 1.0f;
constexpr float kOpenSpotAngle = 75.0f, kOpenIntensity = 3.0f;
constexpr float kSpotAngleStep = 2.0f, kIntensityStep = 0.2f;
constexpr float kLightRampWait = 0.2f;
/// Loader scene of the build list.
constexpr int kLoaderScene = 1;

#define WF_VIEWER_HANDLER(name)                                            \
  {                                                                        \
#name, [](ButtonHandlers & h, int) { static_cast<Viewer&>(h).name(); } \
  }
#define WF_VIEWER_HANDLER_INT(name)                                           \
  {                                                                           \
#name, [](ButtonHandlers & h, int a) { static_cast<Viewer&>(h).name(a); } \
  }
const ButtonHandler kViewerHandlers[] = {
    WF_VIEWER_HANDLER(Next),
    WF_VIEWER_HANDLER(Previous),
    WF_VIEWER_HANDLER_INT(carColor),
    WF_VIEWER_HANDLER_INT(carRimColor),
    WF_VIEWER_HANDLER(toggleColorChassis),
    WF_VIEWER_HANDLER(toggleColorWheels),
    WF_VIEWER_HANDLER(StartGG),
    WF_VIEWER_HANDLER(Level1),
    WF_VIEWER_HANDLER(Level2),
    WF_VIEWER_HANDLER(Level3),
    WF_VIEWER_HANDLER(Level4),
    WF_VIEWER_HANDLER(Level5),
    WF_VIEWER_HANDLER(Derby),
};
#undef WF_VIEWER_HANDLER
#undef WF_VIEWER_HANDLER_INT

}  // namespace

std::span<const ButtonHandler> Viewer::Handlers() const { return kViewerHandlers; }

void Viewer::VisitFields(FieldVisitor& f) {
  f("isGame", isGame);
  f("objects", objects);
  f("lineup", lineup);
  f("cameraDistance", cameraDistance);
  f("car_materials", car_materials);
  f("car_rims_materials", car_rims_materials);
  f("lightSpot", lightSpot);
  f("colorChassis", colorChassis);
  f("colorWheels", colorWheels);
  f("colorChassisText", colorChassisText);
  f("colorWheelsText", colorWheelsText);
  f("colorChassisButton", colorChassisButton);
  f("colorWheelsButton", colorWheelsButton);
  f("levels", levels);
  f("levelCaptions", levelCaptions);
  f("levelPictures", levelPictures);
  f("nameOfCar", nameOfCar);
  f("paintHint", paintHint);
  f("turnAnglePerSecond", turnAnglePerSecond);
  f("cameraOffset", cameraOffset);
}

void Viewer::Awake() {
  if (isGame) return;
  if (lineup)
    for (Transform* child : lineup->transform().Children()) objects.emplace_back(&child->object());
  // The player's own cars follow the built-in line-up under their folder names, standing as
  // the sedan does (they ride on its wheel rig).
  for (const UserCarEntry& car : UserCarList(engine()))
    if (Object* shown = Instantiate(*car.car, {0, 0.26f, 0}, Quat::Euler(0, 35, 0), lineup.Get())) {
      shown->SetName(car.name);
      shown->SetActive(false);
      objects.emplace_back(shown);
    }
  // The line-up is for looking at: its vehicles are held where they stand (no wheels work
  // outside a driving level, so a free body would drop onto its belly).
  for (const Ref<Object>& vehicle : objects)
    if (vehicle)
      for (RigidBody* body : vehicle->GetComponentsInChildren<RigidBody>(true)) body->SetKinematic(true);
}

void Viewer::Start() {
  if (Application::TargetFrameRate() != kLowFrameRate) Application::SetTargetFrameRate(kFrameRate);

  if (!isGame) {
    engine().GetTime().SetTimeScale(1.0f);
    if (activeObjectIdx >= 0 && activeObjectIdx < static_cast<int>(objects.size()) &&
        objects[static_cast<size_t>(activeObjectIdx)])
      SetActiveObject(*objects[static_cast<size_t>(activeObjectIdx)]);
    notification = ReturnReminder::Schedule(engine(), notificationId);
    return;
  }

  // The level's controller beside the viewer says which car the player drives.
  for (const auto& c : object().Components()) {
    const auto* provider = dynamic_cast<const PlayerCarProvider*>(c.get());
    if (!provider) continue;
    if (CarController* car = provider->CurrentPlayerCar()) activeObjectName = car->object().Name();
    break;
  }
  PrefsStore& prefs = engine().Prefs();
  const int car = prefs.GetInt("car", -1);
  const int rim = prefs.GetInt("rim", -1);
  carColor(car == -1 ? 2 : car);
  carRimColor(rim == -1 ? 1 : rim);
}

void Viewer::SetActiveObject(Object& go) {
  go.SetActive(true);
  activeObjectName = go.Name();
  size_ = cameraDistance;
  if (nameOfCar) nameOfCar->SetText(ShownName(go));
  const bool paintable = !PaintKind(go.Name()).empty() || !UserCarPaint(go.Name()).empty();
  if (paintHint) paintHint->SetActive(!paintable);
  ShowPaintable(paintable);
}

std::string Viewer::ShownName(const Object& vehicle) {
  const auto* controller = vehicle.GetComponent<VehicleController>();
  return controller ? controller->ShownName() : vehicle.Name();
}

void Viewer::ShowPaintable(bool paintable) {
  for (const Ref<Button>& toggle : {colorChassisButton, colorWheelsButton})
    if (Button* b = toggle.Get()) b->SetInteractable(paintable);
  // An open picker would offer swatches that paint nothing.
  if (!paintable)
    for (const Ref<Object>& picker : {colorChassis, colorWheels})
      if (picker) picker->SetActive(false);
  // The captions fade with their toggles; enabled, their outline shows the picker's state.
  const std::pair<const Ref<Object>*, const Ref<Text>*> toggles[] = {{&colorChassis, &colorChassisText},
                                                                     {&colorWheels, &colorWheelsText}};
  for (const auto& [picker, caption] : toggles) {
    Text* t = caption->Get();
    if (!t) continue;
    t->SetAlpha(paintable ? 1.0f : kDisabledCaptionAlpha);
    const bool open = *picker && (*picker)->ActiveSelf();
    t->SetOutlineColor(!paintable ? Color(0.4f, 0.4f, 0.4f, kDisabledCaptionAlpha)
                       : open     ? Color::White()
                                  : Color(0, 1, 0, 1));
  }
}
void Viewer::Update() {
  if (isGame) return;
  if (activeObjectIdx >= 0 && activeObjectIdx < static_cast<int>(objects.size()))
    if (Object* shown = objects[static_cast<size_t>(activeObjectIdx)].Get(); shown && !shown->ActiveSelf())
      shown->SetActive(true);
  // A new ramp every frame: the light opens by one step per frame until it is fully open.
  StartTask(doLight());
}

// Each run adds one step and then only waits, so the pace of the ramp comes from Update starting
// one run per frame, not from kLightRampWait.
FrameTask Viewer::doLight() {
  if (Light* light = lightSpot.Get()) {
    // From 11 degrees, steps of 2 reach 75 after 32 frames; the intensity gets from 1 to 3 in
    // about 10, so it is full well before the angle.
    if (light->spotAngle < kOpenSpotAngle) light->spotAngle += kSpotAngleStep;
    if (light->intensity < kOpenIntensity) light->intensity += kIntensityStep;
  }
  co_await WaitSeconds{kLightRampWait};
}

void Viewer::ResetLight() {
  if (Light* light = lightSpot.Get()) {
    light->spotAngle = kClosedSpotAngle;
    light->intensity = kClosedIntensity;
  }
}

void Viewer::Next() { Step(+1); }
void Viewer::Previous() { Step(-1); }

void Viewer::Step(int delta) {
  const int count = static_cast<int>(objects.size());
  if (count == 0) return;
  const bool inRange = activeObjectIdx >= 0 && activeObjectIdx < count;
  if (inRange)
    if (Object* o = objects[static_cast<size_t>(activeObjectIdx)].Get()) o->SetActive(false);
  // Wrap-around over the line-up: after the last comes the first and before the first the last.
  activeObjectIdx =
      inRange ? ((activeObjectIdx + delta) % count + count) % count : (delta > 0 ? 0 : count - 1);
  if (Object* o = objects[static_cast<size_t>(activeObjectIdx)].Get()) SetActiveObject(*o);
  ResetLight();
  if (levels && levels->ActiveSelf()) ShowLevelChoices();
}

void Viewer::ToggleWithCaption(const Ref<Object>& picker, const Ref<Text>& caption, bool paintable) {
  if (!picker || !paintable) return;
  picker->SetActive(!picker->ActiveSelf());
  if (caption) caption->SetOutlineColor(picker->ActiveSelf() ? Color::White() : Color(0, 1, 0, 1));
}

// The player's own cars are painted in the slots their car.json names.
void Viewer::toggleColorChassis() {
  ToggleWithCaption(colorChassis, colorChassisText,
                    !PaintKind(activeObjectName).empty() || !UserCarPaint(activeObjectName).empty());
}
void Viewer::toggleColorWheels() {
  ToggleWithCaption(colorWheels, colorWheelsText,
                    !PaintKind(activeObjectName).empty() || !UserCarRims(activeObjectName).empty());
}

void Viewer::StartGG() {
  engine().Prefs().SetInt(kCarSelected, activeObjectIdx);
  if (levels) levels->SetActive(!levels->ActiveSelf());
  if (levels && levels->ActiveSelf()) ShowLevelChoices();
}

void Viewer::LoadLevelButton(int button) {
  engine().Statics<DerbyOptions>().opponents = 0;  // a plain drive, whatever came before
  int& target = LoadLevel::levelIndex(engine());
  target = LevelTarget(LevelRow(), button, target);
  engine().Scenes().LoadSceneAsync(kLoaderScene, LoadSceneMode::Single);
}

void Viewer::Derby() {
  const int arena = engine().Scenes().BuildIndexOf(kDerbyLevel);
  if (arena < 0) return;
  DerbyOptions& derby = engine().Statics<DerbyOptions>();
  derby.opponents = kDerbyOpponents;
  derby.autopilotPlayer = false;
  LoadLevel::levelIndex(engine()) = arena;
  engine().Scenes().LoadSceneAsync(kLoaderScene, LoadSceneMode::Single);
}

FrameTask Viewer::loadSceneA() {
  async = engine().Scenes().LoadSceneAsync(kLoaderScene, LoadSceneMode::Additive);
  // Keeps the loaded scene from activating; async holds the operation so that this can be allowed
  // later.
  if (async) async->SetAllowSceneActivation(false);
  co_await WaitSeconds{0.2f};
}

FrameTask Viewer::loadLevelx() {
  co_await WaitSeconds{0.4f};
  // Looked up after the wait; without a SceneLoaderAdditive on this object nothing is loaded.
  if (SceneLoaderAdditive* loader = GetComponent<SceneLoaderAdditive>()) loader->Load(kLoaderScene);
}

}  // namespace wf
