// Local notifications: channels, the status of a notification by id, and sending one with an
// explicit id and fire time. A phone delivers them through its own notification service;
// desktops and the browser have none, so their status is always "unavailable" and nothing
// is scheduled.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace wf {

using SystemTime = std::chrono::system_clock::time_point;

/// Importance of a channel, on the platform's scale (0 none .. 4 high).
enum class NotificationImportance { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = true;
  bool enableLights = false;
  bool enableVibration = true;
};

/// Status of a notification id.
enum class NotificationStatus {
  Unknown = 0,      ///< nothing pending or shown under this id
  Scheduled = 1,    ///< sent, waiting for its fire time
  Delivered = 2,    ///< fired and still shown
  Unavailable = 3,  ///< the platform has no notifications (or the user turned them off)
};

struct Notification {
  std::string title;
  std::string text;
  std::string smallIcon;  ///< icon resource of the application package
  std::string largeIcon;
  /// When it fires, wall-clock time.
  SystemTime fireTime{};
  /// Repeats after this long; zero fires once.
  std::chrono::seconds repeatInterval{0};
  int number = -1;
  bool shouldAutoCancel = true;
  std::string intentData;
};

class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  /// Registers (or updates) a channel; sending needs a registered channel.
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  virtual NotificationStatus Status(int id) = 0;
  /// Schedules `n` under `id` on `channel`, replacing what was under that id.
  virtual void Send(const Notification& n, std::string_view channel, int id) = 0;
  /// Removes a pending or shown notification.
  virtual void Cancel(int id) = 0;
};

/// Desktops and the browser.
class NoNotifications final : public NotificationCenter {
 public:
  void RegisterChannel(const NotificationChannel&) override {}
  NotificationStatus Status(int) override { return NotificationStatus::Unavailable; }
  void Send(const Notification&, std::string_view, int) override {}
  void Cancel(int) override {}
};

}  // namespace wf
