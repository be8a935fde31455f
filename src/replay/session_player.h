// Plays a recorded session's input back into the engine's input context, one recorded frame
// per input update, instead of the player's own devices (which then only quit the game).
// The devices the recording started with are matched to the ones present here by kind (or
// created); devices present here that the recording did not have are unplugged, so the game
// sees exactly the recorded set.
//
//   SessionPlayer player(engine, session);
//   while (!player.Finished()) engine.RunFrame(player.NextFrameLength());
#pragma once

#include <map>

#include "platform/scene/engine.h"
#include "replay/session_file.h"

namespace wf {

class InputContext;
class InputDevice;

class SessionPlayer {
 public:
  /// Takes over the engine's input (its input system must exist).
  SessionPlayer(Engine& engine, SessionFile session);
  ~SessionPlayer();
  SessionPlayer(const SessionPlayer&) = delete;
  SessionPlayer& operator=(const SessionPlayer&) = delete;

  bool Finished() const { return next_ >= session_.frames.size(); }
  /// Length of the frame to run next, seconds (0 once finished).
  float NextFrameLength() const { return Finished() ? 0.0f : session_.frames[next_].dt; }
  size_t FramesPlayed() const { return next_; }
  const SessionFile& Session() const { return session_; }

 private:
  void PlayFrame(InputContext& context);
  void Apply(InputContext& context, const SessionInput& e);

  Engine& engine_;
  SessionFile session_;
  size_t next_ = 0;
  std::map<uint32_t, InputDevice*> devices_;
};

}  // namespace wf
