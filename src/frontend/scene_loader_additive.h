// Loads a scene additively in the background and keeps it hidden (its root objects
// inactive) behind the current one; ChangeSceneNow swaps it in: the new scene's roots are
// activated and the old scene's deactivated, except its interface event system, which
// keeps serving the new scene. Nothing is unloaded.
#pragma once

#include <span>
#include <vector>

#include "frontend/button_call.h"
#include "platform/scene/ref.h"

namespace wf {

class Scene;
enum class LoadSceneMode;

class SceneLoaderAdditive : public ButtonHandlers {
 public:
  /// Starts loading build scene `roomName` (a build index) additively in the background.
  void Load(int roomName);
  /// Shows the scene loaded by Load and hides the one that was active when it began.
  /// Before a Load has completed there is nothing to show: a warning, no change.
  void ChangeSceneNow();
  /// Handler of the platform's scene-loaded event while a Load is under way.
  void OnSceneLoaded(Scene& scene, LoadSceneMode mode);

  enum class State { Idle, Loading, Ready };
  State GetState() const { return state_; }
  /// The scene loaded in the background; nullptr before a completed Load or once unloaded.
  Scene* LoadedScene() const;

  std::span<const ButtonHandler> Handlers() const override;
  void OnDestroy() override;

 private:
  FrameTask MoveAfterLoad(Scene* scene);
  void Unsubscribe();
  bool IsLoadedScene(const Scene* scene) const;

  std::vector<Ref<Object>> oldRoots_;
  Scene* m_scene = nullptr;
  int handler_ = 0;
  State state_ = State::Idle;
};

}  // namespace wf
