/*
 * Loads a scene beside the current one, hides it and later swaps the two by toggling root objects.
 * Load notes the current roots and subscribes to the scene-loaded event; OnSceneLoaded
 * unsubscribes and starts MoveAfterLoad, which records the scene and hides its roots;
 * ChangeSceneNow then swaps. handler_ is 0 while no subscription is held.
 */
#include "frontend/scene_loader_additive.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"

namespace wf {

namespace {
const ButtonHandler kLoaderHandlers[] = {
    {"Load", [](ButtonHandlers& h, int index) { static_cast<SceneLoaderAdditive&>(h).Load(index); }},
    {"ChangeSceneNow", [](ButtonHandlers& h, int) { static_cast<SceneLoaderAdditive&>(h).ChangeSceneNow(); }},
};
}  // namespace

std::span<const ButtonHandler> SceneLoaderAdditive::Handlers() const { return kLoaderHandlers; }

void SceneLoaderAdditive::Load(int roomName) {
  SceneManager& scenes = engine().Scenes();
  oldRoots_.clear();
  // Roots added to the old scene after this point are not in the list, so ChangeSceneNow does not
  // hide them.
  for (Object* root : scenes.ActiveScene().GetRootObjects()) oldRoots_.emplace_back(root);
  // Drops a subscription left by an earlier Load, so at most one is held.
  Unsubscribe();
  Ref<SceneLoaderAdditive> self(this);
  handler_ = scenes.AddSceneLoadedHandler([self](Scene& scene, LoadSceneMode mode) {
    if (SceneLoaderAdditive* loader = self.Get()) loader->OnSceneLoaded(scene, mode);
  });
  state_ = State::Loading;
  if (!scenes.LoadSceneAsync(roomName, LoadSceneMode::Additive)) {
    Unsubscribe();
    // A refused load falls back to Ready if an earlier one had recorded a scene.
    state_ = m_scene ? State::Ready : State::Idle;
  }
}

void SceneLoaderAdditive::OnSceneLoaded(Scene& scene, LoadSceneMode mode) {
  Unsubscribe();
  StartTask(MoveAfterLoad(&scene));
}

bool SceneLoaderAdditive::IsLoadedScene(const Scene* scene) const {
  bool found = false;
  // Only the address is compared; the scene passed in is not dereferenced.
  engine().Scenes().ForEachLoadedScene([&](Scene& s) { found = found || (&s == scene && s.IsLoaded()); });
  return found;
}

FrameTask SceneLoaderAdditive::MoveAfterLoad(Scene* scene) {
  // The scene is only looked at through the list of loaded scenes, so one that goes away in
  // the meantime is never touched.
  while (!IsLoadedScene(scene)) co_await EndOfFrame{};
  m_scene = scene;
  state_ = State::Ready;
  for (Object* root : scene->GetRootObjects()) root->SetActive(false);
}

Scene* SceneLoaderAdditive::LoadedScene() const {
  // The scene may have been unloaded since (a single-mode load elsewhere).
  return m_scene && IsLoadedScene(m_scene) ? m_scene : nullptr;
}

void SceneLoaderAdditive::ChangeSceneNow() {
  Scene* scene = LoadedScene();
  if (!scene) {
    log::Warning("[{0}] ChangeSceneNow before a scene was loaded in the background", object().Name());
    return;
  }
  for (Object* root : scene->GetRootObjects()) root->SetActive(true);
  // Matches by substring: a root named "UI EventSystem" also stays on.
  for (const Ref<Object>& root : oldRoots_)
    if (Object* o = root.Get(); o && o->Name().find("EventSystem") == std::string::npos) o->SetActive(false);
}

void SceneLoaderAdditive::Unsubscribe() {
  if (handler_ != 0) engine().Scenes().RemoveSceneLoadedHandler(handler_);
  handler_ = 0;
}

void SceneLoaderAdditive::OnDestroy() { Unsubscribe(); }

}  // namespace wf
