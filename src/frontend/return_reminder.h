// The return reminder: a local notification one day ahead, on the game's channel, asking
// the player back. It has one fixed id, so at most one is pending or shown at a time, and a
// pending one is not moved by later visits.
#pragma once

#include <optional>

#include "platform/os/notifications.h"

namespace wf {

class Engine;

struct ReturnReminder {
  static constexpr const char* kChannelId = "qzvtor";
  static constexpr const char* kChannelName = "Wreckfield channel";
  static constexpr const char* kChannelDescription = "Game local notifications";
  static constexpr const char* kTitle = "Wreckfield";
  static constexpr const char* kText = "Crashing physics are waiting for a new round!";
  static constexpr const char* kSmallIcon = "icon_0";
  static constexpr int kDefaultId = 10000;

  /// Registers the channel and, when nothing is pending, shown or refused under `id`,
  /// sends the reminder due one day from now. Returns the notification sent, if any.
  static std::optional<Notification> Schedule(Engine& engine, int id);
};

}  // namespace wf
