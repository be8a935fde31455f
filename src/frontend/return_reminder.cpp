/*
 * Sets up the channel, then sends a reminder only if the id's status is Unknown, so repeated calls
 * neither stack nor postpone it.
 */
#include "frontend/return_reminder.h"

#include "platform/os/os_services.h"

namespace wf {

std::optional<Notification> ReturnReminder::Schedule(Engine& engine, int id) {
  OsServices& os = OsServices::Of(engine);
  NotificationCenter& center = os.Notifications();
  NotificationChannel channel;
  channel.id = kChannelId;
  channel.name = kChannelName;
  channel.description = kChannelDescription;
  channel.importance = NotificationImportance::High;
  // Done before the status check, so the channel is registered even on calls that send nothing.
  center.RegisterChannel(channel);

  // Scheduled, delivered (still shown) and unavailable all mean: leave it be.
  if (center.Status(id) != NotificationStatus::Unknown) return std::nullopt;

  Notification n;
  n.title = kTitle;
  n.text = kText;
  n.smallIcon = kSmallIcon;
  n.fireTime = os.Now() + std::chrono::hours(24);
  center.Send(n, kChannelId, id);
  return n;
}

}  // namespace wf
