/*
 * Lets the player replay, rewind or photograph the running world, using the steps kept by the
 * recorder. One mode is active at a time. BeginFrame handles the keys and touches and, from live
 * play, only notes the wanted mode; LateFrame starts it after the physics steps and then moves the
 * replay on. Entering a mode stops time and recording and swaps in a camera of its own, and
 * leaving must undo both, so starts and ends have to stay paired. A replay ends by showing the
 * live step again, while a rewind makes the step it reached the new present. A hard contact of the
 * watched car can also schedule a replay.
 */
#include "replay/replay_director.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/action_extentions.h"
#include "frontend/game_menus.h"
#include "platform/input/input_context.h"
#include "platform/input/input_system.h"
#include "platform/log/log.h"
#include "platform/os/picture_path.h"
#include "platform/os/user_dirs.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"
#include "replay/world_recorder.h"
#include "vehicle/vehicle_controller.h"

namespace wf {

namespace {

// Keys, by control path; the phone's on-screen buttons write the virtual gamepad.
constexpr const char* kReplayKeys[] = {"<Keyboard>/f5", "<Gamepad>/select"};
// Tested with Held, not Pressed: the rewind runs as long as one of these is down and ends on the
// first frame none is.
constexpr const char* kRewindKeys[] = {"<Keyboard>/backspace", "<Gamepad>/buttonSouth"};
constexpr const char* kPhotoKeys[] = {"<Keyboard>/f6", "<Gamepad>/rightStickPress"};
// F12 is the game's screenshot key everywhere (the menus take it); the pad and a tap save here.
constexpr const char* kSavePhotoKeys[] = {"<Gamepad>/buttonSouth"};
// Shares F5 and select with kReplayKeys. The press that starts a replay does not also end it,
// because the mode changes in LateFrame and the keys are next read a frame later.
constexpr const char* kLeaveReplayKeys[] = {"<Keyboard>/f5", "<Gamepad>/select", "<Keyboard>/enter"};
constexpr const char* kPauseKeys[] = {"<Keyboard>/space", "<Gamepad>/buttonEast"};
constexpr const char* kStepKeys[] = {"<Keyboard>/period", "<Gamepad>/dpad/right"};
constexpr const char* kShotKeys[] = {"<Keyboard>/tab", "<Gamepad>/buttonNorth"};
// The order matters: a key's place in the array is the index given to SetSpeedIndex, and
// HandleKeys loops over exactly four entries.
constexpr const char* kSpeedKeys[] = {"<Keyboard>/digit1", "<Keyboard>/digit2", "<Keyboard>/digit3",
                                      "<Keyboard>/digit4"};

/// Degrees a second the photo camera turns under the arrow keys, metres a second it flies.
constexpr float kPhotoTurnRate = 90.0f;
constexpr float kPhotoFlyRate = 6.0f;
/// Degrees per pixel of mouse or finger drag.
constexpr float kPhotoDragRate = 0.25f;
/// Pixels a finger may move and still tap; seconds of a press that leaves photo mode.
constexpr float kTapSlop = 20.0f;
// Metres the two-finger move shifts the view per pixel, per metre from the pivot.
constexpr float kPhotoPanRate = 0.002f;
// Seconds on the unscaled clock, since game time stands still in photo mode. It also separates a
// tap from a press: a finger lifted after this long no longer counts as a tap.
constexpr double kLongPress = 0.8;

// Runs the given member test, Pressed or Held, on each path of a key table. The array is taken by
// reference so that its length comes from the type.
template <size_t N>
bool AnyPressed(ReplayDirector& d, bool (ReplayDirector::*test)(const char*), const char* const (&paths)[N]) {
  bool any = false;
  for (const char* p : paths) any = (d.*test)(p) || any;
  return any;
}

}  // namespace

ReplayDirector::ReplayDirector(Engine& engine, WorldRecorder& recorder)
    : engine_(engine), recorder_(recorder) {
  // The pause menu's Photo entry: photo mode starts at the end of the frame, as by its key.
  GameMenus::PhotoAction(engine) = [this] {
    // Ignored outside live play: LateFrame uses up wanted_ only in Live, so a request noted during
    // a replay would wait and open photo mode once the replay ended.
    if (mode_ == ReplayMode::Live) wanted_ = ReplayMode::Photo;
  };
}

// Collision handlers added in WatchPlayer are not removed from the cars, so a car may outlive this
// object and still call one. They check alive_ before touching anything here.
ReplayDirector::~ReplayDirector() {
  *alive_ = false;
  GameMenus::PhotoAction(engine_) = nullptr;
}

// --- input -----------------------------------------------------------------------------------

bool ReplayDirector::Pressed(const char* path) {
  InputSystem* input = engine_.Get<InputSystem>();
  if (!input) return false;
  // A path can match several controls, for example on two gamepads, and one of them is enough.
  for (InputControl* c : input->context().FindControls(path))
    if (c->WasPressedThisFrame()) return true;
  return false;
}

bool ReplayDirector::Held(const char* path) {
  InputSystem* input = engine_.Get<InputSystem>();
  if (!input) return false;
  for (InputControl* c : input->context().FindControls(path))
    if (c->IsPressed()) return true;
  return false;
}

void ReplayDirector::HandleKeys() {
  // Unscaled, because game time is paused in photo mode and the camera would not move on a scaled
  // delta.
  const float dt = engine_.GetTime().UnscaledDeltaTime();
  switch (mode_) {
    case ReplayMode::Live:
      // Started after this frame's physics steps (see LateFrame).
      if (AnyPressed(*this, &ReplayDirector::Pressed, kReplayKeys))
        wanted_ = ReplayMode::Replaying;
      else if (AnyPressed(*this, &ReplayDirector::Held, kRewindKeys))
        wanted_ = ReplayMode::Rewinding;
      else if (AnyPressed(*this, &ReplayDirector::Pressed, kPhotoKeys))
        wanted_ = ReplayMode::Photo;
      break;
    case ReplayMode::Replaying:
      // On a phone the interface is hidden with the replay: a tap anywhere leaves it.
      if (AnyPressed(*this, &ReplayDirector::Pressed, kLeaveReplayKeys) || NewTouch()) {
        LeaveReplay();
        break;
      }
      if (AnyPressed(*this, &ReplayDirector::Pressed, kPauseKeys)) paused_ = !paused_;
      // Comes after the pause key on purpose of order: StepForward sets paused_, so when both are
      // pressed in one frame the replay ends up paused.
      if (AnyPressed(*this, &ReplayDirector::Pressed, kStepKeys)) StepForward();
      // Steps on from the shot now on screen, even one the automatic cuts picked, and wraps to the
      // first after the last. From then on ChooseShot holds it against the schedule.
      if (AnyPressed(*this, &ReplayDirector::Pressed, kShotKeys))
        ChooseShot(static_cast<ReplayShot>((static_cast<int>(shot_) + 1) % kReplayShotCount));
      if (Pressed("<Keyboard>/home")) ResumeCuts();
      for (int i = 0; i < 4; ++i)
        if (Pressed(kSpeedKeys[i])) SetSpeedIndex(i);
      if (Pressed("<Gamepad>/dpad/up")) SetSpeedIndex(std::max(0, speedIndex_ - 1));
      if (Pressed("<Gamepad>/dpad/down")) SetSpeedIndex(std::min(3, speedIndex_ + 1));
      break;
    case ReplayMode::Rewinding:
      // Checked before BeginFrame moves the cursor back, so a key let go right after the rewind
      // began restores the newest step and loses nothing.
      if (!AnyPressed(*this, &ReplayDirector::Held, kRewindKeys)) EndRewind();
      break;
    case ReplayMode::Photo: {
      if (AnyPressed(*this, &ReplayDirector::Pressed, kPhotoKeys)) {
        LeavePhoto();
        break;
      }
      // On a phone: a drag turns the view, a tap saves it, a long press leaves, two fingers
      // pinch to zoom and move the view.
      PhotoGesture touch;
      PhotoTouches(touch);
      if (touch.longPress) {
        LeavePhoto();
        break;
      }
      if (touch.tapped || AnyPressed(*this, &ReplayDirector::Pressed, kSavePhotoKeys)) {
        const std::string folder = photoFolder_.empty() ? UserPicturesFolder() : photoFolder_;
        const std::string path = NewPicturePath(folder, std::time(nullptr));
        if (path.empty())
          log::Error("[Photo] No pictures folder to save the photo in");
        else
          SavePhoto(path);
      }
      float yaw = 0, pitch = 0;
      // Yaw and pitch collect the degrees of this frame from keys, mouse, stick and touch and are
      // applied together below. A held arrow at 60 frames a second adds 90 / 60 = 1.5 degrees.
      if (Held("<Keyboard>/leftArrow")) yaw -= kPhotoTurnRate * dt;
      if (Held("<Keyboard>/rightArrow")) yaw += kPhotoTurnRate * dt;
      if (Held("<Keyboard>/upArrow")) pitch += kPhotoTurnRate * dt;
      if (Held("<Keyboard>/downArrow")) pitch -= kPhotoTurnRate * dt;
      InputSystem* input = engine_.Get<InputSystem>();
      if (input)
        if (Mouse* m = input->mouse()) {
          if (m->leftButton().IsPressed() || m->rightButton().IsPressed()) {
            // Not multiplied by dt: the delta is already the movement of this frame. A drag of 100
            // pixels turns the view 25 degrees at any frame rate.
            yaw += m->delta().x * kPhotoDragRate;
            pitch -= m->delta().y * kPhotoDragRate;
          }
          if (const InputControl* s = m->TryGetControl("scroll/y")) photoDistance_ -= s->ReadValue() * 0.5f;
        }
      if (input)
        if (Gamepad* pad = input->lastUsedGamepad()) {
          yaw += pad->rightStick().x * kPhotoTurnRate * dt;
          pitch += pad->rightStick().y * kPhotoTurnRate * dt;
        }
      yaw += touch.drag.x * kPhotoDragRate;
      pitch -= touch.drag.y * kPhotoDragRate;
      photoDistance_ *= touch.zoom;
      // Called even when both angles are zero, since this is what limits photoDistance_ and
      // applies a scroll or pinch to the camera.
      OrbitPhotoCamera(yaw, pitch);
      // Yaw only, so W, A, S and D move level with the ground however steeply the camera looks
      // down.
      const Quat facing = Quat::Euler(0, photoYaw_, 0);
      Vec3 move;
      if (Held("<Keyboard>/w")) move += facing * Vec3::Forward();
      if (Held("<Keyboard>/s")) move -= facing * Vec3::Forward();
      if (Held("<Keyboard>/d")) move += facing * Vec3::Right();
      if (Held("<Keyboard>/a")) move -= facing * Vec3::Right();
      if (Held("<Keyboard>/e")) move += Vec3::Up();
      if (Held("<Keyboard>/q")) move -= Vec3::Up();
      if (input)
        if (Gamepad* pad = input->lastUsedGamepad())
          move += facing * Vec3(pad->leftStick().x, 0, pad->leftStick().y);
      move *= kPhotoFlyRate * dt;
      // The view follows the fingers: moving them right brings what is on the left to the middle.
      const Quat look = Quat::Euler(photoPitch_, photoYaw_, 0);
      // Added after the scaling by rate and dt because a pan is already a distance, not a speed.
      // It grows with the distance to the pivot: 50 pixels at 4 metres shift the view 50 * 0.002 *
      // 4 = 0.4 metres.
      move -= (look * Vec3::Right() * touch.pan.x + look * Vec3::Up() * touch.pan.y) *
              (kPhotoPanRate * photoDistance_);
      if (move.SqrMagnitude() > 0) MovePhotoCamera(move);
      break;
    }
  }
}

// Remembers the highest touch id present as a mode begins. Later touches count only above it,
// which keeps the finger that opened the mode from leaving it or taking a photo; this relies on
// ids that rise with each new touch.
void ReplayDirector::NoteTouches() {
  touchFloor_ = 0;
  InputSystem* input = engine_.Get<InputSystem>();
  if (Touchscreen* screen = input ? input->touchscreen() : nullptr)
    for (const Touch* t : screen->touches()) touchFloor_ = std::max(touchFloor_, t->touchId);
}

bool ReplayDirector::NewTouch() {
  InputSystem* input = engine_.Get<InputSystem>();
  Touchscreen* screen = input ? input->touchscreen() : nullptr;
  if (!screen) return false;
  for (const Touch* t : screen->touches())
    if (t->beganThisFrame && t->touchId > touchFloor_) return true;
  return false;
}

// Turns this frame's touches into one gesture. It must run once a frame while photo mode is on,
// because the pinch is measured against the spread and middle kept from the frame before.
void ReplayDirector::PhotoTouches(PhotoGesture& g) {
  InputSystem* input = engine_.Get<InputSystem>();
  Touchscreen* screen = input ? input->touchscreen() : nullptr;
  if (!screen) return;
  const double now = engine_.GetTime().UnscaledTime();
  std::vector<const Touch*> down;
  for (const Touch* t : screen->touches()) {
    // The press that opened photo mode is not one of its own.
    if (t->touchId <= touchFloor_) continue;
    if (t->IsInProgress()) down.push_back(t);
  }
  if (down.size() >= 2) {
    // Two fingers: pinch to go nearer or farther, both moving together to move the view.
    const float spread = (down[0]->position - down[1]->position).Magnitude();
    const Vec2 middle = (down[0]->position + down[1]->position) * 0.5f;
    // The first frame with two fingers has nothing to compare with and only stores its values.
    // Spreads of a pixel or less are left out, as their ratio would throw the zoom far off or
    // divide by zero.
    if (pinching_ && pinchSpread_ > 1.0f && spread > 1.0f) {
      // A factor for the camera distance: fingers going from 100 to 200 pixels apart give 0.5,
      // which halves it.
      g.zoom = pinchSpread_ / spread;
      g.pan = middle - pinchMiddle_;
    }
    pinching_ = twoFingers_ = true;
    pinchSpread_ = spread;
    pinchMiddle_ = middle;
    return;
  }
  pinching_ = false;
  // Once a second finger came, the gesture is no tap, drag or long press until all are up.
  if (twoFingers_) {
    // Still returns on the frame the last finger goes up, so lifting out of a pinch is not taken
    // for a tap.
    if (down.empty()) twoFingers_ = false;
    return;
  }
  for (const Touch* t : screen->touches()) {
    if (t->touchId <= touchFloor_) continue;
    if (t->beganThisFrame) touchStart_ = now;
    const float moved = (t->position - t->startPosition).Magnitude();
    // Measured from where the finger came down, so a shaky tap does not turn the view. Once past
    // 20 pixels only the newest movement is added, without a jump for the part held back.
    if (moved > kTapSlop) g.drag += t->delta;
    if (t->IsInProgress()) {
      if (moved <= kTapSlop && now - touchStart_ >= kLongPress) g.longPress = true;
    } else if (moved <= kTapSlop && now - touchStart_ < kLongPress) {
      g.tapped = true;
    }
  }
}

// --- the player's crashes --------------------------------------------------------------------

void ReplayDirector::WatchPlayer() {
  // May be null, with no source set or no car at the moment; the code that uses watched_ has to
  // cope with that.
  VehicleController* car = playerSource_ ? playerSource_() : nullptr;
  if (car == watched_.Get()) return;
  watched_ = car;
  if (!car) return;
  // A car that is watched again after another one already has its handler. Adding a second would
  // report each contact twice.
  for (const Ref<VehicleController>& r : raised_)
    if (r.Get() == car) return;
  raised_.emplace_back(car);
  std::weak_ptr<bool> alive = alive_;
  // The handler stays on the car after the player changes to another, so it compares with watched_
  // on every call and lets contacts of other cars pass.
  car->CollisionAction.Add([this, alive](VehicleController* v, const Collision& c) {
    if (alive.expired() || !*alive.lock() || !v) return;
    if (watched_.Get() == v) OnPlayerContact(*v, c);
  });
}

// Schedules a replay when a contact is hard enough. Only the first counts until that replay has
// started or been cancelled: crashReplayAt_ is negative when none is pending.
void ReplayDirector::OnPlayerContact(VehicleController& car, const Collision& contact) {
  if (mode_ != ReplayMode::Live || !crashReplays_ || crashReplayAt_ >= 0.0) return;
  const RigidBody* rb = car.RB();
  if (!rb || rb->Mass() <= 0.0f) return;
  // Impulse over mass is the change of speed the contact caused, so light and heavy cars share one
  // threshold. For example, 6000 N s on 1500 kg is 4 m/s.
  if (contact.impulse.Magnitude() / rb->Mass() < kHardCrashDeltaV) return;
  // The recorder has not taken this step yet: it is the next one.
  crashStep_ = recorder_.NewestStep() + 1;
  crashPoint_ = contact.ContactCount() > 0 ? contact.GetContact(0).point : car.transform().Position();
  // The direction of travel along the ground. Below about 0.1 m/s it would be mostly noise, so the
  // way the car faces is used instead.
  Vec3 dir = rb->Velocity();
  dir.y = 0.0f;
  crashDirection_ =
      dir.SqrMagnitude() > 0.01f ? dir.Normalized() : car.transform().Rotation() * Vec3::Forward();
  // Set in game time, so a pause holds it back. The delay lets the recorder take in what follows
  // the crash, as the replay runs up to the newest step.
  crashReplayAt_ = engine_.GetTime().TimeD() + kCrashReplayDelay;
  log::Info("[Replay] Hard crash of {0} at {1} s ({2} m/s in one contact)", car.object().Name(),
            engine_.GetTime().TimeD(), contact.impulse.Magnitude() / rb->Mass());
}

// --- shared ----------------------------------------------------------------------------------

void ReplayDirector::StopTime() {
  // The game's own pause: game time and physics stand still, unscaled time and the input
  // scripts' timeline run on, the game speed is kept.
  pausedBefore_ = engine_.GetTime().Paused();
  engine_.GetTime().SetPaused(true);
  // Old steps shown during the mode must not be recorded as if they were new ones.
  recorder_.SetRecording(false);
}

// Puts back the pause state found by StopTime instead of simply running on: a game that was
// already paused when the mode began stays paused.
void ReplayDirector::RestartTime() {
  engine_.GetTime().SetPaused(pausedBefore_);
  recorder_.SetRecording(true);
}

void ReplayDirector::TakeCamera() {
  // Looked up before the new camera exists, because that one gets the MainCamera tag too. Without
  // a main camera the new one keeps its default settings and pose.
  Camera* main = Camera::Main();
  Object* o = CreateObject("Replay Camera");
  o->SetTag("MainCamera");
  Camera* cam = o->AddComponent<Camera>();
  if (main) {
    cam->nearClipPlane = main->nearClipPlane;
    cam->farClipPlane = main->farClipPlane;
    cam->clearFlags = main->clearFlags;
    cam->backgroundColor = main->backgroundColor;
    cam->cullingMask = main->cullingMask;
    cam->fieldOfView = main->fieldOfView;
    o->transform().SetPositionAndRotation(main->transform().Position(), main->transform().Rotation());
  }
  // Lists only the cameras switched off here, so that GiveCameraBack does not turn on one that was
  // off before.
  disabledCameras_.clear();
  for (Camera* c : FindObjectsOfType<Camera>())
    if (c != cam && c->Enabled()) {
      c->SetEnabled(false);
      disabledCameras_.emplace_back(c);
    }
  cameraObject_ = o;
  camera_ = cam;
}

void ReplayDirector::GiveCameraBack() {
  for (const Ref<Camera>& c : disabledCameras_)
    if (Camera* cam = c.Get()) cam->SetEnabled(true);
  disabledCameras_.clear();
  if (Object* o = cameraObject_.Get()) {
    o->SetActive(false);
    Destroy(o);
  }
  cameraObject_ = {};
  camera_ = {};
}

Camera* ReplayDirector::ViewCamera() const { return camera_.Get(); }

void ReplayDirector::HideInterface(bool hide) {
  if (hide) {
    hiddenCanvases_.clear();
    for (Canvas* c : FindObjectsOfType<Canvas>())
      if (c->IsRootCanvas() && c->object().Tag() != "ReplayBanner") {
        c->SetEnabled(false);
        hiddenCanvases_.emplace_back(c);
      }
  } else {
    for (const Ref<Canvas>& c : hiddenCanvases_)
      if (Canvas* canvas = c.Get()) canvas->SetEnabled(true);
    hiddenCanvases_.clear();
  }
}

// Builds the banner the first time it is needed, then only changes its text, and removes it in
// live and photo mode. It has to be called after mode_ changes as well as on each replayed frame.
void ReplayDirector::UpdateBanner() {
  const bool show = mode_ == ReplayMode::Replaying || mode_ == ReplayMode::Rewinding;
  if (!show) {
    if (Object* o = bannerObject_.Get()) {
      o->SetActive(false);
      Destroy(o);
    }
    bannerObject_ = {};
    banner_ = {};
    return;
  }
  if (!banner_) {
    Object* root = CreateObject("Replay Banner");
    root->SetTag("ReplayBanner");
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->SortOrder = 100;
    Object* label = CreateObject("Label", root);
    Text* text = label->AddComponent<Text>();
    text->SetFontSize(40);
    text->SetBold(true);
    text->SetAlignment(TextAnchor::UpperCenter);
    text->SetColor(Color(1, 1, 1, 1));
    text->SetOutlineColor(Color(0, 0, 0, 1));
    text->SetOutlineWidth(2);
    if (RectTransform* rt = RectOf(*label)) {
      // Stretched along the top edge: with both anchors at the top, the size is the full width by
      // 60 pixels, hung 24 below the edge.
      rt->SetAnchorMin({0, 1});
      rt->SetAnchorMax({1, 1});
      rt->SetPivot({0.5f, 1});
      rt->SetAnchoredPosition({0, -24});
      rt->SetSizeDelta({0, 60});
    }
    bannerObject_ = root;
    banner_ = text;
  }
  std::string line;
  if (mode_ == ReplayMode::Rewinding) {
    line = "<< REWIND";
  } else {
    line = fmt::format("REPLAY  {0}x  {1}{2}", Speed(), ReplayShotName(shot_), paused_ ? "  (paused)" : "");
  }
  banner_->SetText(line);
}

void ReplayDirector::OnSceneUnloading(Scene&) {
  // The level goes; so does whatever was being shown of it.
  if (mode_ != ReplayMode::Live) engine_.GetTime().SetPaused(pausedBefore_);
  mode_ = ReplayMode::Live;
  recorder_.SetRecording(true);
  // The cameras and canvases are only forgotten, not switched back on as LeaveReplay does, because
  // they go with the level.
  disabledCameras_.clear();
  hiddenCanvases_.clear();
  cameraObject_ = {};
  camera_ = {};
  bannerObject_ = {};
  banner_ = {};
  watched_ = {};
  raised_.clear();
  sounds_.clear();
  HearWhilePaused(false);
  // Cancels a scheduled replay, whose crash step belongs to the level being left.
  crashReplayAt_ = -1.0;
}

// --- replay ----------------------------------------------------------------------------------

bool ReplayDirector::StartReplay(uint64_t fromStep, uint64_t impactStep) {
  if (mode_ != ReplayMode::Live || recorder_.StepCount() < 2) return false;
  liveStep_ = endStep_ = recorder_.NewestStep();
  // A start older than the recording moves up to its oldest step: with steps 400 to 1000 kept, a
  // request for 100 starts at 400.
  fromStep_ = std::clamp(fromStep, recorder_.OldestStep(), endStep_);
  // Zero stands for no impact. A step outside the replayed range counts as none, and the shots
  // then follow the clock instead of the crash.
  impactStep_ = impactStep >= fromStep_ && impactStep <= endStep_ ? impactStep : 0;
  if (!impactStep_) {
    // Nothing hit: the cut sequence turns round where the car was at the start.
    if (VehicleController* car = watched_.Get()) {
      crashPoint_ = car->transform().Position();
      crashDirection_ = car->transform().Rotation() * Vec3::Forward();
    }
  }
  StopTime();
  TakeCamera();
  HideInterface(true);
  NoteTouches();
  mode_ = ReplayMode::Replaying;
  cursor_ = static_cast<double>(fromStep_);
  // The world still shows the live step. Saying so makes the first ShowReplayStep a jump back,
  // which raises no impacts.
  shownStep_ = liveStep_;
  replayTime_ = 0.0f;
  paused_ = false;
  chosenShot_ = false;
  // Comes before the camera is placed, since PlaceReplayCamera reads the car's pose from the world
  // as shown.
  ShowReplayStep(cursor_);
  PlaceReplayCamera();
  UpdateBanner();
  log::Info("[Replay] Replaying {0} s", (endStep_ - fromStep_) * engine_.GetTime().FixedDeltaTime());
  return true;
}

bool ReplayDirector::StartReplayOfLast(float seconds) {
  if (recorder_.Empty()) return false;
  const double steps = seconds / engine_.GetTime().FixedDeltaTime();
  const uint64_t newest = recorder_.NewestStep();
  // Limited to the newest step number so that the unsigned subtraction below cannot wrap. Ten
  // seconds at 0.02 s are 500 steps; with the newest at 300, the result is 0, which StartReplay
  // raises to the oldest step kept.
  const uint64_t back = static_cast<uint64_t>(std::min<double>(steps, static_cast<double>(newest)));
  return StartReplay(newest - back);
}

void ReplayDirector::LeaveReplay() {
  if (mode_ != ReplayMode::Replaying) return;
  // Everything back as it was when the replay began.
  recorder_.ShowStep(liveStep_);
  ShowLiveSound();
  mode_ = ReplayMode::Live;
  GiveCameraBack();
  HideInterface(false);
  UpdateBanner();
  // Last, so that neither time nor recording resumes while an old step is still on show.
  RestartTime();
}

void ReplayDirector::SetSpeedIndex(int index) { speedIndex_ = std::clamp(index, 0, 3); }

// Only asks for the step; the next LateFrame takes it and moves the cursor to the following whole
// step, from 12.4 to 13.
void ReplayDirector::StepForward() {
  paused_ = true;
  stepOnce_ = true;
}

void ReplayDirector::ChooseShot(ReplayShot shot) {
  shot_ = shot;
  chosenShot_ = true;
}

uint64_t ReplayDirector::ShownStep() const { return shownStep_; }

// The whole part of the cursor picks the recorded step and the fraction blends towards the next
// one: 12.25 is step 12, a quarter of the way to 13.
void ReplayDirector::ShowReplayStep(double cursor) {
  const uint64_t step = static_cast<uint64_t>(std::floor(cursor));
  if (step != shownStep_) {
    const uint64_t before = shownStep_;
    recorder_.ShowStep(step);
    // Sound and effects of the contacts passed going forward (not when jumping back).
    if (step > before && before >= fromStep_ && mode_ == ReplayMode::Replaying) RaiseImpacts(before, step);
    shownStep_ = step;
  }
  const float between = static_cast<float>(cursor - static_cast<double>(step));
  recorder_.ShowBetween(step, between);
  // Needed on every call, and after RaiseImpacts, which leaves the sound at the step of the last
  // impact it raised.
  ShowSoundAt(step, between);
}

// Covers every step passed since the last frame, as fast playback can skip several: going from 100
// to 104 raises 101 to 104. The start is left out because it was raised when it was reached.
void ReplayDirector::RaiseImpacts(uint64_t fromExclusive, uint64_t toInclusive) {
  for (uint64_t s = fromExclusive + 1; s <= toInclusive; ++s) {
    const StepRecord* rec = recorder_.At(s);
    if (!rec || rec->impacts.empty()) continue;
    // Heard at the moment they began (several steps may pass in one frame).
    ShowSoundAt(s, 0.0f);
    // Invokes the same action as a live collision, so its listeners react again. This class
    // listens too, but OnPlayerContact ignores everything outside live play, so a replayed crash
    // does not schedule another replay.
    for (const ImpactEvent& e : rec->impacts)
      if (VehicleController* v = recorder_.VehicleOf(e.vehicle))
        ActionExtentions::SafeInvoke(v->CollisionAction, v, e.contact);
  }
}

// Moves the particles by hand, by the time just played at replay speed. Nothing happens for zero,
// as in a paused replay.
void ReplayDirector::RunParticles(float dt) {
  if (!(dt > 0.0f)) return;
  for (ParticleSystem* p : FindObjectsOfType<ParticleSystem>()) p->Simulate(dt);
}

void ReplayDirector::PlaceReplayCamera() {
  Camera* cam = camera_.Get();
  VehicleController* car = watched_.Get();
  if (!cam || !car) return;
  const float fixedDt = engine_.GetTime().FixedDeltaTime();
  if (!chosenShot_) {
    if (impactStep_) {
      // Seconds from the impact, negative before it: at step 950 with the impact at 1000 and 0.02
      // s steps, this asks for the shot at -1 s.
      shot_ = ScheduledShot(static_cast<float>((cursor_ - static_cast<double>(impactStep_)) * fixedDt));
    } else {
      // No impact: a cut every four seconds through the shots.
      shot_ = static_cast<ReplayShot>(static_cast<int>(replayTime_ / 4.0f) % kReplayShotCount);
    }
  }
  ShotInput in;
  in.carPosition = car->transform().Position();
  in.carRotation = car->transform().Rotation();
  const Bounds& b = car->Bounds();
  in.carHalfLength = std::max(1.0f, b.extents.z);
  in.impactPoint = crashPoint_;
  in.impactDirection = crashDirection_;
  in.time = replayTime_;
  ShotPose pose = ShotFor(shot_, in);
  // The view line starts 0.8 metres above the car's position, so that the ground it stands on does
  // not count as an obstacle at once.
  if (shot_ != ReplayShot::Bumper)
    pose.position = InFrontOfObstacles(in.carPosition + Vec3::Up() * 0.8f, pose.position);
  cam->transform().SetPositionAndRotation(pose.position, pose.rotation);
  cam->fieldOfView = pose.fieldOfView;
}

// Follows the line from the target to the wanted camera position and stops short of the first
// fixed obstacle, or returns the position unchanged if there is none.
Vec3 ReplayDirector::InFrontOfObstacles(const Vec3& target, const Vec3& camera) const {
  const Vec3 d = camera - target;
  const float length = d.Magnitude();
  if (length < 1e-3f) return camera;
  const Vec3 dir = d / length;
  // Walls and the ground block the view; cars and loose parts (anything with a body) do not.
  for (const RaycastHit& hit : Physics::RaycastAll(target, dir, length)) {
    const Object* o = hit.object();
    if (!o || o->GetComponentInParent<RigidBody>() || o->GetComponentInParent<VehicleController>()) continue;
    // Pulled back 0.3 metres towards the target to stay off the surface, but never beyond the
    // target itself: a hit 0.2 metres away gives the target's own position.
    return hit.point - dir * std::fmin(0.3f, hit.distance);
  }
  return camera;
}

// --- rewind ----------------------------------------------------------------------------------

void ReplayDirector::BeginRewind() {
  if (mode_ != ReplayMode::Live || recorder_.StepCount() < 2) return;
  StopTime();
  mode_ = ReplayMode::Rewinding;
  rewindCursor_ = static_cast<double>(recorder_.NewestStep());
  TakeCamera();
  UpdateBanner();
}

void ReplayDirector::EndRewind() {
  if (mode_ != ReplayMode::Rewinding) return;
  // RestoreStep, not ShowStep: the game goes on from here. The cursor is rounded down as in
  // BeginFrame, so this is the step the player last saw.
  recorder_.RestoreStep(static_cast<uint64_t>(std::floor(rewindCursor_)));
  mode_ = ReplayMode::Live;
  GiveCameraBack();
  UpdateBanner();
  RestartTime();
  // The crash that scheduled a replay may just have been undone.
  crashReplayAt_ = -1.0;
}

// --- photo -----------------------------------------------------------------------------------

void ReplayDirector::EnterPhoto() {
  if (mode_ != ReplayMode::Live) return;
  StopTime();
  // Before the angles are worked out, because they start from the pose the new camera copied from
  // the main one.
  TakeCamera();
  HideInterface(true);
  NoteTouches();
  mode_ = ReplayMode::Photo;
  VehicleController* car = watched_.Get();
  const Vec3 camPos = camera_ ? camera_->transform().Position() : Vec3();
  photoPivot_ = car ? car->transform().Position() + Vec3::Up() * 0.7f : camPos + Vec3::Forward() * 5.0f;
  const Vec3 off = camPos - photoPivot_;
  photoDistance_ = std::clamp(off.Magnitude(), 1.5f, kPhotoRange);
  // The heading from the camera to the pivot, so photo mode opens looking from where the view was.
  // A camera 5 metres towards negative x gives atan2(5, 0), which is 90 degrees.
  photoYaw_ = std::atan2(-off.x, -off.z) * 180.0f / 3.14159265f;
  photoPitch_ =
      std::asin(std::clamp(off.y / std::max(off.Magnitude(), 1e-3f), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
  PlacePhotoCamera();
}

// Shows no recorded step first, unlike LeaveReplay: photo mode moves only its camera, so the world
// is still the live one.
void ReplayDirector::LeavePhoto() {
  if (mode_ != ReplayMode::Photo) return;
  mode_ = ReplayMode::Live;
  GiveCameraBack();
  HideInterface(false);
  RestartTime();
}

bool ReplayDirector::SavePhoto(const std::string& path) {
  RenderSystem* render = engine_.Get<RenderSystem>();
  if (!render || !render->HasWindow()) {
    log::Warning("[Photo] No window to take {0} from", path);
    return false;
  }
  const bool ok = render->RequestScreenshot(path);
  if (ok) log::Info("[Photo] Saved {0}", path);
  return ok;
}

void ReplayDirector::OrbitPhotoCamera(float yawDeg, float pitchDeg) {
  photoYaw_ += yawDeg;
  // Positive pitch puts the camera above the pivot. It stops short of straight overhead, where yaw
  // would no longer give a clear direction.
  photoPitch_ = std::clamp(photoPitch_ + pitchDeg, -10.0f, 85.0f);
  PlacePhotoCamera();
}

void ReplayDirector::MovePhotoCamera(const Vec3& offset) {
  photoPivot_ += offset;
  PlacePhotoCamera();
}

Vec3 ReplayDirector::PhotoCameraPosition() const { return photoPosition_; }

// Applies all limits in order: pivot, distance, then the resulting position. Anything that changes
// the pivot, angles or distance has to end here. Without a car only the distance is limited.
void ReplayDirector::PlacePhotoCamera() {
  // Within reach of the car: the pivot stays inside the range, the camera too.
  if (VehicleController* car = watched_.Get()) {
    const Vec3 c = car->transform().Position();
    const Vec3 d = photoPivot_ - c;
    if (d.Magnitude() > kPhotoRange * 0.8f) photoPivot_ = c + d.Normalized() * (kPhotoRange * 0.8f);
  }
  // The pivot may be 0.8 of the range away and the camera 0.2 plus a metre beyond it, so the sum
  // can pass the range by a metre; the check on the position below takes that off.
  photoDistance_ = std::clamp(photoDistance_, 1.0f, kPhotoRange * 0.2f + 1.0f);
  const Quat look = Quat::Euler(photoPitch_, photoYaw_, 0);
  photoPosition_ = photoPivot_ - look * Vec3::Forward() * photoDistance_;
  if (VehicleController* car = watched_.Get()) {
    const Vec3 c = car->transform().Position();
    const Vec3 d = photoPosition_ - c;
    if (d.Magnitude() > kPhotoRange) photoPosition_ = c + d.Normalized() * kPhotoRange;
    // Never under the ground the car stands on.
    photoPosition_.y = std::max(photoPosition_.y, c.y - 0.3f);
  }
  // Aimed at the pivot afresh instead of using the yaw and pitch, because the limits may have
  // moved the camera off the line they describe.
  if (Camera* cam = camera_.Get())
    cam->transform().SetPositionAndRotation(photoPosition_,
                                            Quat::LookRotation((photoPivot_ - photoPosition_).Normalized()));
}

// --- the frame -------------------------------------------------------------------------------

void ReplayDirector::BeginFrame() {
  WatchPlayer();
  HandleKeys();
  if (mode_ == ReplayMode::Rewinding) {
    // Back at the speed it was lived, before the frame's updates see the car (the follow
    // camera, the lamps), never past what cannot be undone.
    rewindCursor_ -= engine_.GetTime().UnscaledDeltaTime() / engine_.GetTime().FixedDeltaTime();
    // One frame of 1/60 s at 0.02 s steps goes back about 0.83 steps, which is why the cursor
    // keeps a fraction and is rounded down only for showing.
    rewindCursor_ = std::max(rewindCursor_, static_cast<double>(recorder_.RewindFloor()));
    recorder_.ShowStep(static_cast<uint64_t>(std::floor(rewindCursor_)));
  }
}

void ReplayDirector::LateFrame() {
  const float dt = engine_.GetTime().UnscaledDeltaTime();
  // The pause menu's Resume does not end a replay or a photo: time stays stopped until then.
  if (mode_ != ReplayMode::Live && !engine_.GetTime().Paused()) engine_.GetTime().SetPaused(true);
  if (mode_ == ReplayMode::Live) {
    // Modes start here, after the frame's physics steps: game time had already moved on when
    // the frame began, and a step over a world shown as it was would tear it apart.
    const ReplayMode wanted = wanted_;
    // Used up at once, so a request starts its mode one time only. Live here means that nothing
    // was asked for.
    wanted_ = ReplayMode::Live;
    if (wanted == ReplayMode::Replaying) {
      StartReplayOfLast(kKeyReplaySeconds);
    } else if (wanted == ReplayMode::Rewinding) {
      BeginRewind();
    } else if (wanted == ReplayMode::Photo) {
      EnterPhoto();
    } else if (crashReplayAt_ >= 0.0 && engine_.GetTime().TimeD() >= crashReplayAt_) {
      // Cleared before the start, so a replay that is refused is not tried again every frame.
      crashReplayAt_ = -1.0;
      const uint64_t lead = static_cast<uint64_t>(kCrashReplayLead / engine_.GetTime().FixedDeltaTime());
      // Guards the unsigned subtraction for a crash early in the recording: with a lead of 100
      // steps, a crash at step 60 starts from 0.
      StartReplay(crashStep_ > lead ? crashStep_ - lead : 0, crashStep_);
    }
    return;
  }
  if (mode_ == ReplayMode::Replaying) {
    const double fixedDt = engine_.GetTime().FixedDeltaTime();
    float played = 0.0f;
    if (stepOnce_) {
      cursor_ = std::floor(cursor_) + 1.0;
      stepOnce_ = false;
      played = static_cast<float>(fixedDt);
    } else if (!paused_) {
      // The cursor counts steps, not seconds: a frame of 0.01 s at double speed with 0.02 s steps
      // moves it by one.
      cursor_ += dt * Speed() / fixedDt;
      played = dt * Speed();
    }
    // The end step is the live one, so leaving here shows it and the replay runs straight into the
    // present.
    if (cursor_ >= static_cast<double>(endStep_)) {
      LeaveReplay();
      return;
    }
    replayTime_ = static_cast<float>((cursor_ - static_cast<double>(fromStep_)) * fixedDt);
    // A paused replay is as silent as a paused game; a playing one is heard.
    HearWhilePaused(played > 0.0f);
    ShowReplayStep(cursor_);
    // After ShowReplayStep, so that effects started by the impacts it raised already move in this
    // frame.
    RunParticles(played);
    PlaceReplayCamera();
    UpdateBanner();
  } else if (mode_ == ReplayMode::Rewinding) {
    // Also runs with no car to follow, in which case the shot is worked out from the default
    // input. The car itself was already set back in BeginFrame.
    shot_ = ReplayShot::Chase;
    ShotInput in;
    if (VehicleController* car = watched_.Get()) {
      in.carPosition = car->transform().Position();
      in.carRotation = car->transform().Rotation();
      in.carHalfLength = std::max(1.0f, car->Bounds().extents.z);
    }
    const ShotPose pose = ShotFor(ReplayShot::Chase, in);
    if (Camera* cam = camera_.Get()) cam->transform().SetPositionAndRotation(pose.position, pose.rotation);
  }
}

}  // namespace wf
