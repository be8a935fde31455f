// Fixture for the front end's tests: a headless engine with a screen size for the interface,
// keys driven through the input system, clicks fed to the event system, and test doubles of
// the operating system's notification centre, Java bridge and web-address opener.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/os/os_services.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_context.h"
#include "support/test_engine.h"

namespace wf::test {

/// A notification centre that keeps what was sent; a sent notification reports itself
/// scheduled until its fire time and delivered after it, until cancelled.
class FakeNotifications : public NotificationCenter {
 public:
  struct Sent {
    Notification notification;
    std::string channel;
    int id;
  };
  void RegisterChannel(const NotificationChannel& c) override { channels[c.id] = c; }
  NotificationStatus Status(int id) override {
    if (unavailable) return NotificationStatus::Unavailable;
    auto it = pending.find(id);
    if (it == pending.end()) return NotificationStatus::Unknown;
    return now() < it->second.fireTime ? NotificationStatus::Scheduled : NotificationStatus::Delivered;
  }
  void Send(const Notification& n, std::string_view channel, int id) override {
    sent.push_back({n, std::string(channel), id});
    pending[id] = n;
  }
  void Cancel(int id) override { pending.erase(id); }

  std::function<SystemTime()> now = [] { return std::chrono::system_clock::now(); };
  bool unavailable = false;
  std::map<std::string, NotificationChannel> channels;
  std::map<int, Notification> pending;
  std::vector<Sent> sent;
};

class FrontendTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UiContext::Of(*engine).SetScreenSize({1280, 720});
    input = InputSystem::Current();
    loads.clear();
  }

  /// Sets a key for the next input update.
  void Key(const char* key, bool down) {
    input->context().QueueWrite(*input->keyboard()->TryGetControl(key), down ? 1.0f : 0.0f);
  }
  /// Presses a key for one frame and releases it in the next.
  void Tap(const char* key) {
    Key(key, true);
    Frames(1);
    Key(key, false);
    Frames(1);
  }

  /// The object at a path below any root of the loaded scenes ("Canvas/Start").
  static Object* Find(const std::string& path) {
    Object* found = nullptr;
    Engine::Current()->Scenes().ForEachLoadedScene([&](Scene& s) {
      for (Object* root : s.GetRootObjects()) {
        if (found) return;
        const size_t slash = path.find('/');
        if (root->Name() != path.substr(0, slash)) continue;
        if (slash == std::string::npos)
          found = root;
        else if (Transform* t = root->transform().Find(path.substr(slash + 1)))
          found = &t->object();
      }
    });
    return found;
  }
  /// Clicks the middle of an interface element, as the mouse would.
  void Click(const std::string& path) {
    Object* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    EventSystem* events = EventSystem::Current();
    ASSERT_NE(events, nullptr);
    const Vec2 at = RectOf(*o)->ScreenRect().Center();
    events->Feed({kMousePointerId, PointerInput::Kind::Down, at});
    events->Feed({kMousePointerId, PointerInput::Kind::Up, at});
  }

  /// Records the name of every scene loaded from now on.
  void RecordLoads() {
    engine->Scenes().AddSceneLoadedHandler([this](Scene& s, LoadSceneMode) { loads.push_back(s.Name()); });
  }

  InputSystem* input = nullptr;
  std::vector<std::string> loads;
};

}  // namespace wf::test
