// The return reminder the showroom schedules: once, a day ahead, on the game's channel, and
// never over one that is pending or still shown; nothing where the platform has none.
#include "frontend/return_reminder.h"

#include <gtest/gtest.h>

#include "frontend/frontend_fixture.h"
#include "frontend/viewer.h"

namespace wf::test {
namespace {

using std::chrono::hours;

class ReturnReminderTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    center = std::make_shared<FakeNotifications>();
    center->now = [this] { return now; };
    OsServices::Of(*engine).SetNotifications(center);
    OsServices::Of(*engine).SetClock([this] { return now; });
    room = prefsDir.Write(
        "scenes/room.json",
        R"({"name": "room", "objects": [{"name": "Showroom", "components": [{"type": "Viewer"}]}]})");
    engine->Scenes().SetBuildList({room});
  }
  /// Loads the showroom and runs its start.
  Viewer* StartShowroom() {
    engine->Scenes().LoadSceneNow(0);
    Frames(1);
    return FindObjectOfType<Viewer>();
  }

  SystemTime now = SystemTime{} + hours(24 * 20000);
  std::shared_ptr<FakeNotifications> center;
  std::string room;
};

TEST_F(ReturnReminderTest, ScheduledOnceADayAheadOnTheGamesChannel) {
  const SystemTime first = now;
  Viewer* v = StartShowroom();
  ASSERT_EQ(center->sent.size(), 1u);
  const auto& sent = center->sent[0];
  EXPECT_EQ(sent.id, 10000);
  EXPECT_EQ(sent.channel, "qzvtor");
  EXPECT_EQ(sent.notification.title, "Wreckfield");
  EXPECT_EQ(sent.notification.text, "Crashing physics are waiting for a new round!");
  EXPECT_EQ(sent.notification.smallIcon, "icon_0");
  EXPECT_EQ(sent.notification.fireTime, first + hours(24));
  ASSERT_TRUE(v->notification);
  EXPECT_EQ(v->notification->fireTime, first + hours(24));
  const NotificationChannel& channel = center->channels.at("qzvtor");
  EXPECT_EQ(channel.name, "Wreckfield channel");
  EXPECT_EQ(channel.description, "Game local notifications");
  EXPECT_EQ(channel.importance, NotificationImportance::High);

  // Back in the showroom later the same day: the pending reminder stays as it was.
  now += hours(5);
  v = StartShowroom();
  EXPECT_EQ(center->sent.size(), 1u);
  EXPECT_FALSE(v->notification);
  EXPECT_EQ(center->pending.at(10000).fireTime, first + hours(24));
}

TEST_F(ReturnReminderTest, NothingNewWhileOneIsShownOrWithoutNotifications) {
  StartShowroom();
  now += hours(30);  // delivered and still shown
  ASSERT_EQ(center->Status(10000), NotificationStatus::Delivered);
  StartShowroom();
  EXPECT_EQ(center->sent.size(), 1u);
  center->Cancel(10000);  // the player dismissed it: the next visit schedules again
  StartShowroom();
  EXPECT_EQ(center->sent.size(), 2u);

  // The desktop's platform: the status is unavailable and nothing is sent.
  OsServices::Of(*engine).SetNotifications(nullptr);
  EXPECT_EQ(OsServices::Of(*engine).Notifications().Status(10000), NotificationStatus::Unavailable);
  EXPECT_FALSE(ReturnReminder::Schedule(*engine, 10000));
  EXPECT_EQ(center->sent.size(), 2u);
}

}  // namespace
}  // namespace wf::test
