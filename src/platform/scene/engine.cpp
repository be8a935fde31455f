/*
 * Drives component life cycles through frames. An attached component enters three phase lists
 * sorted by execution order, gets Start from the pending queue and is then called in each phase
 * while its flags and hook bits allow it. Destroy only queues work with a due time; FlushDestroyed
 * carries it out after the phases, so their loops do not meet freed components. The lists hold raw
 * pointers and must drop a component before it is freed, while the queues hold Refs that are
 * checked on use. The free functions at the end find their engine through g_current or through the
 * object they are given.
 */
#include "platform/scene/engine.h"

#include <algorithm>
#include <chrono>

#include "platform/scene/asset_store.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/prefs_store.h"
#include "platform/time/task_scheduler.h"

namespace wf {
namespace {
Engine* g_current = nullptr;

// Steady clock, so a change of the system time cannot make a frame's delta negative; only
// differences between readings mean anything.
double WallClock() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Equal orders are not less either way, so the stable sorts and upper_bound below keep such
// components in the order they came.
bool ComponentOrderLess(const Component* a, const Component* b) {
  return a->executionOrder_ < b->executionOrder_;
}

Engine* Engine::Current() { return g_current; }

size_t Engine::NextStaticsIndex() {
  // Shared by all engines: a type has the same slot number in every engine's statics_, though each
  // engine holds its own instance there.
  static size_t next = 0;
  return next++;
}

Random& random::Current() {
  static Random fallback;
  return g_current ? g_current->Rand() : fallback;
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      types_(std::make_unique<TypeRegistry>()),
      tasks_(std::make_unique<TaskScheduler>()) {
  // Kept so the destructor can hand the role back: with A created and then B, destroying B makes A
  // current again.
  previousCurrent_ = g_current;
  g_current = this;
  assets_ = std::make_unique<AssetStore>(*this, options_.contentDir);
  prefs_ = std::make_unique<PrefsStore>(options_.prefsDir);
  scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
  Engine* const saved = g_current;
  // Hooks that run during teardown and ask for Engine::Current() must reach this engine, even if
  // another one was current.
  g_current = this;
  // Scenes go first, with their hooks, while the subsystems their components talk to exist.
  scenes_->UnloadAll();
  // OnDestroy hooks may have queued more destruction. It has to happen while the scenes exist,
  // because DestroyObjectNow releases each object from its scene.
  FlushDestroyed();
  scenes_.reset();
  pendingStart_.clear();
  assets_.reset();
  // The index points into subsystems_, so it is emptied first: Get() then returns null while the
  // subsystems are being destroyed, newest first.
  subsystemIndex_.clear();
  while (!subsystems_.empty()) subsystems_.pop_back();
  // Later statics may refer to earlier ones: release newest first.
  while (!statics_.empty()) statics_.pop_back();
  if (prefs_) prefs_->Flush();
  g_current = saved == this ? previousCurrent_ : saved;
}

void Engine::RunFrame() {
  float dt = options_.fixedDelta;
  if (dt <= 0.0f) {
    const double now = WallClock();
    // The first frame has no earlier reading (lastFrameClock_ starts at -1), so it lasts one fixed
    // step instead of the whole clock value.
    dt = lastFrameClock_ < 0.0 ? time_.FixedDeltaTime() : static_cast<float>(now - lastFrameClock_);
    lastFrameClock_ = now;
  }
  RunFrame(dt);
}

void Engine::RunFor(float seconds, float dt) {
  // The margin absorbs rounding. With time advancing by dt, 0.1 s in steps of 0.02 may sum to
  // 0.09999999; the end is 0.099999, so the loop stops after five frames and not six.
  const double end = time_.TimeD() + seconds - 1e-6;
  while (time_.TimeD() < end && !quitRequested_) RunFrame(dt);
}

void Engine::RunFrame(float unscaledDelta) {
  g_current = this;
  time_.BeginFrame(unscaledDelta);
  for (auto& s : subsystems_) s->BeginFrame();
  // Gives waiting components their Start before the first fixed step, since FixedUpdate skips
  // those not started.
  RunPendingStarts();
  RunFixedSteps();
  for (auto& s : subsystems_) s->AfterFixedSteps();
  // RunFixedSteps empties the queue after each step; this call catches what AfterFixedSteps
  // queued, in time for Update.
  RunPendingStarts();

  // Index loops: components created during a phase are appended and wait for the next frame.
  const size_t updates = update_.size();
  for (size_t i = 0; i < updates; ++i) {
    Component* c = update_[i];
    if (!c->running_ || !c->started_ || !(c->hooks_ & Component::kHookUpdate)) continue;
    c->Update();
    // The bit can be cleared during the call. The entry is only marked for CompactLists here,
    // because erasing it now would shift the indices this loop uses.
    if (!(c->hooks_ & Component::kHookUpdate)) listsDirty_ = true;
  }
  tasks_->ResumeFrame(time_.TimeD());

  const size_t lates = late_.size();
  for (size_t i = 0; i < lates; ++i) {
    Component* c = late_[i];
    if (!c->running_ || !c->started_ || !(c->hooks_ & Component::kHookLateUpdate)) continue;
    c->LateUpdate();
    if (!(c->hooks_ & Component::kHookLateUpdate)) listsDirty_ = true;
  }
  for (auto& s : subsystems_) s->LateFrame();
  for (auto& s : subsystems_) s->Render();

  tasks_->ResumeEndOfFrame(time_.TimeD());
  FlushDestroyed();
  scenes_->ProcessPendingLoads();
  if (listsDirty_) CompactLists();
  prefs_->FlushIfDirty();
  for (auto& s : subsystems_) s->EndFrame();
}

void Engine::RunFixedSteps() {
  while (time_.NextFixedStep()) {
    // Read again for each step, so a component created and started in one step takes part in the
    // next step of the same frame.
    const size_t n = fixed_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = fixed_[i];
      if (!c->running_ || !c->started_ || !(c->hooks_ & Component::kHookFixedUpdate)) continue;
      c->FixedUpdate();
      if (!(c->hooks_ & Component::kHookFixedUpdate)) listsDirty_ = true;
    }
    const float dt = time_.FixedDeltaTime();
    for (auto& s : subsystems_) s->FixedStep(dt);
    // A separate loop: every subsystem has finished its step before the first one reports on it.
    for (auto& s : subsystems_) s->AfterFixedStep();
    tasks_->ResumeFixed(time_.TimeD());
    time_.EndFixedStep();
    RunPendingStarts();
  }
}

void Engine::RunPendingStarts() {
  // Start may create components that queue themselves: loop until none is left.
  while (!pendingStart_.empty()) {
    std::vector<Ref<Component>> batch;
    // Takes the queue away before any hook runs, so a Start that queues components does not
    // disturb the iteration. Execution order therefore holds within a batch only.
    batch.swap(pendingStart_);
    std::stable_sort(batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
      const Component* x = a.Get();
      const Component* y = b.Get();
      return x && y && ComponentOrderLess(x, y);
    });
    for (auto& r : batch) {
      Component* c = r.Get();
      // A component that is not running is dropped with started_ still false; it needs another
      // QueueStart to get its Start.
      if (!c || c->started_ || !c->running_) continue;
      // Set before the call, so a duplicate entry or a nested RunPendingStarts cannot start it
      // twice.
      c->started_ = true;
      c->Start();
    }
  }
}

void Engine::ListComponent(Component& c) {
  c.listed_ = true;
  auto insert = [&](std::vector<Component*>& list) {
    // Appending is the quick case. With orders -10, 0, 0, 5 in the list, a new 5 is appended,
    // while a new 0 goes to index 3, after its equals.
    if (list.empty() || !ComponentOrderLess(&c, list.back())) {
      list.push_back(&c);
    } else {
      list.insert(std::upper_bound(list.begin(), list.end(), &c, ComponentOrderLess), &c);
    }
  };
  insert(update_);
  insert(fixed_);
  insert(late_);
}

void Engine::QueueStart(Component& c) { pendingStart_.emplace_back(&c); }

void Engine::QueueDestroy(Object& o, float delay) {
  destroyObjects_.push_back({Ref<Object>(&o), static_cast<float>(time_.TimeD()) + delay});
  if (delay <= 0.0f) {
    // Marked at once so callers can tell it is going; hooks run at the end of the frame.
    std::vector<Object*> stack{&o};
    while (!stack.empty()) {
      Object* x = stack.back();
      stack.pop_back();
      x->destroying_ = true;
      // Only flags change here. The frame loops do not test destroying_, so a marked component may
      // still get its LateUpdate this frame.
      for (auto& c : x->components_) c->destroying_ = true;
      for (Transform* t : x->transform().Children()) stack.push_back(&t->object());
    }
  }
}

void Engine::QueueDestroy(Component& c, float delay) {
  destroyComponents_.push_back({Ref<Component>(&c), static_cast<float>(time_.TimeD()) + delay});
  if (delay <= 0.0f) c.destroying_ = true;
}

void Engine::FlushDestroyed() {
  // OnDestroy may destroy more: repeat until nothing due is left.
  for (int guard = 0; guard < 64; ++guard) {
    const double now = time_.TimeD() + 1e-9;
    // Due entries are moved out first, because the hooks run below may add to the queues.
    std::vector<Ref<Component>> comps;
    std::vector<Ref<Object>> objs;
    for (auto it = destroyComponents_.begin(); it != destroyComponents_.end();) {
      if (it->at <= now) {
        comps.push_back(it->component);
        it = destroyComponents_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = destroyObjects_.begin(); it != destroyObjects_.end();) {
      if (it->at <= now) {
        objs.push_back(it->object);
        it = destroyObjects_.erase(it);
      } else {
        ++it;
      }
    }
    if (comps.empty() && objs.empty()) break;
    for (auto& r : comps)
      if (Component* c = r.Get()) DestroyComponentNow(*c);
    // Get() is null for an object already freed by an earlier entry, such as a child queued
    // together with its parent.
    for (auto& r : objs)
      if (Object* o = r.Get()) DestroyObjectNow(*o);
  }
}

void Engine::DestroyComponentNow(Component& c) {
  c.destroying_ = true;
  c.StopAllTasks();
  c.RunDisable();
  // OnDestroy pairs with Awake: a component that never woke is freed without it.
  if (c.awoken_) c.OnDestroy();
  Object& o = *c.object_;
  auto& comps = o.components_;
  auto it = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == &c; });
  if (it == comps.end()) return;
  // Holds the component until the function returns, after the lists have let go of it.
  std::unique_ptr<Component> owned = std::move(*it);
  comps.erase(it);
  // Unlist before freeing.
  auto drop = [&](std::vector<Component*>& list) {
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
  };
  drop(update_);
  drop(fixed_);
  drop(late_);
}

void Engine::DestroyObjectNow(Object& o) {
  // Disable hooks for the whole subtree first, then OnDestroy, then free bottom-up.
  std::vector<Object*> order;
  // Parents enter order before their children. For o with children A and B, and C under A, it
  // becomes o, B, A, C, so the reverse walk at the end frees C before A and o last.
  std::vector<Object*> stack{&o};
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    order.push_back(x);
    x->destroying_ = true;
    for (Transform* t : x->transform().Children()) stack.push_back(&t->object());
  }
  for (Object* x : order) {
    for (auto& c : x->components_) {
      c->destroying_ = true;
      c->StopAllTasks();
      c->RunDisable();
    }
    x->activeInHierarchy_ = false;
  }
  // A separate pass, so the whole subtree is disabled but still in memory when the first OnDestroy
  // runs.
  for (Object* x : order)
    for (auto& c : x->components_)
      if (c->awoken_) c->OnDestroy();
  // Detach from the parent, then free children before parents.
  if (o.transform().Parent()) {
    auto& sib = o.transform().Parent()->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &o.transform()));
    o.transform().parent_ = nullptr;
  } else {
    o.scene_->RemoveRoot(&o);
  }
  std::vector<Component*> dead;
  for (Object* x : order)
    for (auto& c : x->components_) dead.push_back(c.get());
  if (!dead.empty()) {
    // Sorted for binary search: each list is swept once for the whole subtree, not once per dead
    // component.
    std::sort(dead.begin(), dead.end());
    auto drop = [&](std::vector<Component*>& list) {
      list.erase(
          std::remove_if(list.begin(), list.end(),
                         [&](Component* c) { return std::binary_search(dead.begin(), dead.end(), c); }),
          list.end());
    };
    drop(update_);
    drop(fixed_);
    drop(late_);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Object* x = *it;
    // The children were freed in earlier turns of this loop, so these pointers are stale.
    x->transform().children_.clear();
    std::unique_ptr<Object> owned = x->scene_->Release(x);
    owned.reset();
  }
}

void Engine::CompactLists() {
  // Works per list: a component without Update but with LateUpdate leaves update_ and stays in
  // late_.
  auto compact = [](std::vector<Component*>& list, uint8_t hook) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](Component* c) { return !(c->hooks_ & hook); }),
               list.end());
  };
  compact(update_, Component::kHookUpdate);
  compact(fixed_, Component::kHookFixedUpdate);
  compact(late_, Component::kHookLateUpdate);
  listsDirty_ = false;
}

void Engine::ActivateConstructed(const std::vector<Object*>& roots) {
  // First the active flags of everything built, then the hooks: all components in tree
  // order, those with a lower execution order first (a scene's game controller registers
  // before the vehicles whose creation steps ask for it).
  std::vector<Component*> woken;
  for (Object* root : roots) {
    std::vector<Object*> stack{root};
    while (!stack.empty()) {
      Object* x = stack.back();
      stack.pop_back();
      x->constructing_ = false;
      const Transform* p = x->transform().Parent();
      const bool parentActive = p ? p->object().activeInHierarchy_ : true;
      // Parents are visited first, so the parent's flag is already up to date. Components of
      // inactive objects are not woken here; Object::RefreshActive does that on activation.
      x->activeInHierarchy_ = x->activeSelf_ && parentActive && !x->destroying_;
      if (x->activeInHierarchy_)
        for (auto& c : x->components_) woken.push_back(c.get());
      // Reverse push keeps children in their order.
      const auto& kids = x->transform().Children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->object());
    }
  }
  std::stable_sort(woken.begin(), woken.end(), ComponentOrderLess);
  // Refs, because an Awake may destroy components further down the list.
  std::vector<Ref<Component>> refs(woken.begin(), woken.end());
  for (auto& r : refs) {
    Component* c = r.Get();
    if (!c || c->destroying_ || !c->object_->activeInHierarchy_) continue;
    if (!c->awoken_) {
      // Set before Awake, so a hook that toggles the object's active state cannot wake it again.
      c->awoken_ = true;
      c->Awake();
    }
    if (c->object_->activeInHierarchy_ && !c->destroying_) c->RunEnable();
  }
}

// Free functions.

Object* CreateObject(std::string name, Object* parent) {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  // Using the parent's scene means SetParent below needs no move between scenes.
  Scene& scene = parent ? parent->GetScene() : e->Scenes().ActiveScene();
  Object* o = scene.CreateObject(std::move(name));
  if (parent) o->transform().SetParent(&parent->transform(), false);
  return o;
}

void Destroy(Object* object, float delay) {
  if (object) object->engine().QueueDestroy(*object, delay);
}

void Destroy(Component* component, float delay) {
  if (component) component->engine().QueueDestroy(*component, delay);
}

void DontDestroyOnLoad(Object& object) {
  Object& root = object.transform().Root().object();
  object.engine().Scenes().MoveToPersistent(root);
}

Object* FindWithTag(std::string_view tag) {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  Object* found = nullptr;
  e->Scenes().ForEachLoadedScene([&](Scene& s) {
    // The walk cannot be stopped early, so both checks keep the first match and skip the rest.
    if (found) return;
    s.ForEachObject([&](Object& o) {
      if (!found && o.ActiveInHierarchy() && !o.IsDestroying() && o.CompareTag(tag)) found = &o;
    });
  });
  return found;
}

std::vector<Object*> FindObjectsWithTag(std::string_view tag) {
  std::vector<Object*> out;
  Engine* e = Engine::Current();
  if (!e) return out;
  e->Scenes().ForEachLoadedScene([&](Scene& s) {
    s.ForEachObject([&](Object& o) {
      if (o.ActiveInHierarchy() && !o.IsDestroying() && o.CompareTag(tag)) out.push_back(&o);
    });
  });
  return out;
}

}  // namespace wf
