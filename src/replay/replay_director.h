// Instant replay, rewind and photo mode over the world recorder, one mode at a time:
//
//   live       the game plays and is recorded. A hard crash of the player's car (or the replay
//              key) starts a replay; holding the rewind key rewinds; the photo key pauses.
//   replaying  time is stopped (the game's pause); the recorded seconds play at 1x, 0.5x, 0.25x or 0.1x,
//   paused
//              or a step at a time, through the cut cameras (replay_shots.h). Contacts that
//              began on vehicles raise their sound and effects again as the replay passes them,
//              the engines and tyres sound as they did then, and particles run on replay
//              time (sounds keep their pitch in slow motion). Leaving (or the end) puts the world back as it
//              was when the replay began.
//   rewinding  while the key is held time runs backwards through the record (never past
//              what cannot be undone); on release play goes on from there, with the damage of
//              the rewound seconds undone.
//   photo      time is stopped, the interface hidden, a free camera orbits or flies within
//              kPhotoRange of the car; the photo key saves the view to a PNG.
//
// Keys (any device of the layout, so the phone's on-screen buttons, which write the virtual
// gamepad, work too):
//   replay   F5, gamepad select          rewind (hold)  Backspace, gamepad south button
//   photo    F6, right stick press       save photo     F12 (the game's screenshot key, taken by
//                                        the menus), gamepad south button (in photo)
//   in a replay: 1-4 speed, Space or gamepad east pause, Period or dpad right one step,
//   Tab or gamepad north next camera (the cut sequence resumes with Home), F5/select/Enter leave
//   in photo mode: mouse drag or arrows orbit, W/S/A/D fly, Q/E down and up, wheel zoom,
//   F6 or right stick press leave
// On a phone the Replay, Rewind and Photo buttons of the touch panel write those gamepad
// buttons; with the interface hidden, a tap leaves a replay, and in photo mode a drag turns
// the view, a tap saves it, a long press leaves, and two fingers pinch to zoom and move the
// view.
//
// The player's car comes from the program (the session knows it); the director only reads it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/scene/engine.h"
#include "platform/scene/ref.h"
#include "replay/replay_shots.h"

namespace wf {

class WorldRecorder;
class VehicleController;
class Camera;
class Canvas;
class Text;
class InputControl;
class VehicleSFX;
struct Collision;

enum class ReplayMode { Live, Replaying, Rewinding, Photo };

class ReplayDirector : public Subsystem {
 public:
  /// Relative speed change of the player's car in one contact (impulse over mass) from which
  /// a crash counts as hard, m/s.
  static constexpr float kHardCrashDeltaV = 7.0f;
  /// Seconds of game time after a hard crash before its replay starts (the aftermath).
  static constexpr float kCrashReplayDelay = 1.5f;
  /// Seconds before the impact the crash replay starts from.
  static constexpr float kCrashReplayLead = 4.0f;
  /// Seconds a replay asked for by key goes back.
  static constexpr float kKeyReplaySeconds = 10.0f;
  /// Metres from the car the photo camera may go.
  static constexpr float kPhotoRange = 25.0f;
  static constexpr float kSpeeds[4] = {1.0f, 0.5f, 0.25f, 0.1f};

  ReplayDirector(Engine& engine, WorldRecorder& recorder);
  ~ReplayDirector() override;

  /// Where the player's car is found (the session's player car); nothing follows crashes
  /// without it.
  void SetPlayerVehicle(std::function<VehicleController*()> source) { playerSource_ = std::move(source); }
  /// Replays start by themselves after hard crashes (on by default).
  void SetCrashReplays(bool on) { crashReplays_ = on; }
  /// Folder photos are saved in (default: the user's pictures folder, as screenshots).
  void SetPhotoFolder(std::string folder) { photoFolder_ = std::move(folder); }

  ReplayMode Mode() const { return mode_; }
  // The calls below act at once; between frames is the time to make them (the keys wait for
  // the end of the frame's physics steps).

  // --- replay ----------------------------------------------------------------------------
  /// Plays the record from `fromStep` (clamped) to its newest step; the impact, when given,
  /// steers the cut sequence. False when there is nothing recorded.
  bool StartReplay(uint64_t fromStep, uint64_t impactStep = 0);
  /// StartReplay over the last `seconds`.
  bool StartReplayOfLast(float seconds);
  /// Back to live play at once, the world as it was when the replay began.
  void LeaveReplay();
  void SetSpeedIndex(int index);
  float Speed() const { return kSpeeds[speedIndex_]; }
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  /// While paused: one physics step forward.
  void StepForward();
  /// The shot shown; a chosen shot holds until ResumeCuts.
  ReplayShot Shot() const { return shot_; }
  void ChooseShot(ReplayShot shot);
  void ResumeCuts() { chosenShot_ = false; }
  /// The recorded step shown, and the replay's seconds since it began.
  uint64_t ShownStep() const;
  float ReplayTime() const { return replayTime_; }

  // --- rewind ----------------------------------------------------------------------------
  void BeginRewind();
  /// Play goes on from the step reached.
  void EndRewind();

  // --- photo -----------------------------------------------------------------------------
  void EnterPhoto();
  void LeavePhoto();
  /// Saves the photo camera's view at the next rendered frame; false without a window.
  bool SavePhoto(const std::string& path);
  /// The photo camera's pose (for tests and the key handling).
  void MovePhotoCamera(const Vec3& worldOffset);
  void OrbitPhotoCamera(float yawDeg, float pitchDeg);
  Vec3 PhotoCameraPosition() const;

  /// The camera replays and photos are seen through (nullptr outside them).
  Camera* ViewCamera() const;

  void BeginFrame() override;
  void LateFrame() override;
  void OnSceneUnloading(Scene& scene) override;

 private:
  void HandleKeys();
  bool Pressed(const char* path);
  bool Held(const char* path);
  /// Touches before a mode began are not its own.
  void NoteTouches();
  bool NewTouch();
  /// What the fingers did this frame in photo mode.
  struct PhotoGesture {
    bool tapped = false, longPress = false;
    Vec2 drag;          ///< one finger, pixels
    float zoom = 1.0f;  ///< two fingers: the distance to the pivot is multiplied by it
    Vec2 pan;           ///< two fingers moving together, pixels
  };
  void PhotoTouches(PhotoGesture& gesture);
  void WatchPlayer();
  void OnPlayerContact(VehicleController& car, const Collision& contact);
  void StopTime();
  void RestartTime();
  void TakeCamera();
  void GiveCameraBack();
  void HideInterface(bool hide);
  void ShowReplayStep(double cursor);
  void RaiseImpacts(uint64_t fromExclusive, uint64_t toInclusive);
  // replay_sound.cpp
  /// The vehicles' sound follows the record `t` (0..1) of the way from `step` to the next.
  void ShowSoundAt(uint64_t step, float t);
  /// The vehicles' sound follows them live again; the paused game is silent.
  void ShowLiveSound();
  void HearWhilePaused(bool on);
  VehicleSFX* SoundOf(uint32_t track);
  void RunParticles(float dt);
  void PlaceReplayCamera();
  /// Where the camera must be, coming from `target`, to have no wall between them.
  Vec3 InFrontOfObstacles(const Vec3& target, const Vec3& camera) const;
  void PlacePhotoCamera();
  void UpdateBanner();

  Engine& engine_;
  WorldRecorder& recorder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::function<VehicleController*()> playerSource_;
  bool crashReplays_ = true;
  std::string photoFolder_;
  ReplayMode mode_ = ReplayMode::Live;
  /// Asked for by a key this frame, started at its end.
  ReplayMode wanted_ = ReplayMode::Live;
  bool pausedBefore_ = false;

  // The player's car and its last hard crash.
  Ref<VehicleController> watched_;
  uint64_t crashStep_ = 0;
  Vec3 crashPoint_, crashDirection_{0, 0, 1};
  double crashReplayAt_ = -1.0;
  std::vector<Ref<VehicleController>> raised_;  ///< cars whose impact callbacks are ours
  /// The sound of each recorded vehicle (by its track), found as a replay needs it.
  std::vector<Ref<VehicleSFX>> sounds_;

  // Replay.
  uint64_t fromStep_ = 0, endStep_ = 0, impactStep_ = 0, liveStep_ = 0;
  double cursor_ = 0.0;  ///< in steps
  uint64_t shownStep_ = 0;
  float replayTime_ = 0.0f;
  int speedIndex_ = 0;
  bool paused_ = false;
  bool stepOnce_ = false;
  ReplayShot shot_ = ReplayShot::Chase;
  bool chosenShot_ = false;

  // Rewind.
  double rewindCursor_ = 0.0;

  // Photo.
  Vec3 photoPivot_;
  float photoYaw_ = 0.0f, photoPitch_ = 15.0f, photoDistance_ = 7.0f;
  Vec3 photoPosition_;
  int touchFloor_ = 0;
  double touchStart_ = 0.0;
  bool pinching_ = false, twoFingers_ = false;
  float pinchSpread_ = 0.0f;
  Vec2 pinchMiddle_;

  // The camera taken over and the one given back.
  Ref<Object> cameraObject_;
  Ref<Camera> camera_;
  std::vector<Ref<Camera>> disabledCameras_;
  std::vector<Ref<Canvas>> hiddenCanvases_;
  Ref<Object> bannerObject_;
  Ref<Text> banner_;
};

}  // namespace wf
