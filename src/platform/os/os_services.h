// The operating-system services of one engine: the Java bridge (default locale), local
// notifications, opening web addresses and the wall clock. Each starts as the desktop form;
// a phone build or a test installs its own before the game asks.
#pragma once

#include <functional>
#include <memory>

#include "platform/os/java_bridge.h"
#include "platform/os/notifications.h"
#include "platform/os/open_url.h"

namespace wf {

class Engine;

class OsServices {
 public:
  OsServices();

  JavaBridge& Java() { return *java_; }
  NotificationCenter& Notifications() { return *notifications_; }
  UrlOpener& Urls() { return *urls_; }
  /// Wall-clock time now (local notifications are due at a date and time).
  SystemTime Now() const { return clock_ ? clock_() : std::chrono::system_clock::now(); }

  void SetJava(std::shared_ptr<JavaBridge> java);
  void SetNotifications(std::shared_ptr<NotificationCenter> notifications);
  void SetUrls(std::shared_ptr<UrlOpener> urls);
  /// Replaces the wall clock; an empty function restores the system's.
  void SetClock(std::function<SystemTime()> clock) { clock_ = std::move(clock); }

  /// The services of an engine.
  static OsServices& Of(Engine& engine);

 private:
  std::shared_ptr<JavaBridge> java_;
  std::shared_ptr<NotificationCenter> notifications_;
  std::shared_ptr<UrlOpener> urls_;
  std::function<SystemTime()> clock_;
};

}  // namespace wf
