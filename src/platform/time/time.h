// Game time. Seconds since start scaled by the time scale; inside a fixed step, Time() and
// DeltaTime() are the fixed step's.
#pragma once

#include <cstdint>

namespace wf {

class Time {
 public:
  /// Game time, seconds (the fixed-step time inside FixedUpdate).
  double TimeD() const { return inFixedStep_ ? fixedTime_ : time_; }
  float Now() const { return static_cast<float>(TimeD()); }
  /// Seconds the current frame advanced game time (the fixed step inside FixedUpdate).
  float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  double UnscaledTime() const { return unscaledTime_; }
  double FixedTime() const { return fixedTime_; }
  /// Length of one physics step, seconds (default 0.02).
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt > 1e-5f ? dt : 1e-5f; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
  /// Longest game-time frame; slower frames are stretched so physics cannot spiral.
  float MaximumDeltaTime() const { return maximumDeltaTime_; }
  void SetMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }
  /// A paused game stands still: game time, frame delta and fixed steps stop while unscaled
  /// time runs on (menus animate on it). The time scale is kept for when play resumes.
  bool Paused() const { return paused_; }
  void SetPaused(bool on) { paused_ = on; }
  /// Game time with the paused spans counted at real speed: the clock of input scripts and
  /// of timed runs, which go on through a pause (a script that opens a menu drives it).
  double TimelineD() const { return time_ + pausedSeconds_; }
  /// Frames begun since start (1 during the first frame).
  int64_t FrameCount() const { return frameCount_; }
  bool InFixedStep() const { return inFixedStep_; }

  // Driven by the engine's frame loop.
  void BeginFrame(float unscaledDelta);
  /// True while another fixed step is due; advances fixed time when it is.
  bool NextFixedStep();
  void EndFixedStep() { inFixedStep_ = false; }

 private:
  double time_ = 0.0, fixedTime_ = 0.0, unscaledTime_ = 0.0;
  float deltaTime_ = 0.0f, unscaledDeltaTime_ = 0.0f;
  float fixedDeltaTime_ = 0.02f, timeScale_ = 1.0f, maximumDeltaTime_ = 0.3333333f;
  int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
  bool paused_ = false;
  double pausedSeconds_ = 0.0;
};

}  // namespace wf
