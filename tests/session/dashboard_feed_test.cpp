#include "session/dashboard_feed.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/scene/scene_manager.h"
#include "session/game_controller.h"
#include "support/test_engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/i_car_control.h"

namespace wf {
namespace {

float F32At(const uint8_t* p) {
  uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
uint32_t U32At(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Where a dashboard reads each value: the layout's byte offsets.
TEST(DashboardPacket, FieldsSitWhereDashboardsReadThem) {
  DashboardReadout r;
  r.timeMs = 123456;
  r.car = "SEDAN";  // cut to three letters and a NUL
  r.speed = 27.5f;
  r.rpm = 4321.0f;
  r.gear = 3;
  r.throttle = 0.75f;
  r.brake = 2.0f;  // clamped
  r.handBrake = true;
  r.slip = 0.125f;
  r.lateralG = -0.42f;
  r.longitudinalG = 0.85f;
  const auto p = EncodeDashboardPacket(r, 7);
  ASSERT_EQ(p.size(), 96u);
  EXPECT_EQ(U32At(&p[0]), 123456u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[4])), "SED");
  EXPECT_EQ(p[8] | p[9] << 8, 16384);  // km/h
  EXPECT_EQ(p[10], 4);                 // R 0, N 1, first 2: third is 4
  EXPECT_FLOAT_EQ(F32At(&p[12]), 27.5f);
  EXPECT_FLOAT_EQ(F32At(&p[16]), 4321.0f);
  EXPECT_EQ(U32At(&p[44]) & 4u, 4u);  // hand brake lit
  EXPECT_FLOAT_EQ(F32At(&p[48]), 0.75f);
  EXPECT_FLOAT_EQ(F32At(&p[52]), 1.0f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[60])), "G -0.42 0.85");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[76])), "SLIP 0.12");
  EXPECT_EQ(U32At(&p[92]), 7u);

  struct Gear {
    int gear;
    uint8_t wire;
  } gears[] = {{-1, 0}, {0, 1}, {1, 2}, {6, 7}};
  for (const Gear& g : gears) {
    r.gear = g.gear;
    EXPECT_EQ(EncodeDashboardPacket(r, 0)[10], g.wire) << g.gear;
  }
}

/// Full throttle, straight ahead.
struct FloorIt : ICarControl {
  float Acceleration() const override { return 1; }
  float BrakeReverse() const override { return 0; }
  float Horizontal() const override { return 0; }
  bool HandBrake() const override { return false; }
};

/// A listener on an ephemeral loopback port, as a dashboard program would be.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t len = sizeof at;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int Port() const { return port_; }
  std::vector<std::vector<uint8_t>> Drain() {
    std::vector<std::vector<uint8_t>> got;
    uint8_t buf[512];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n < 0) return got;
      got.emplace_back(buf, buf + n);
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class DashboardFeedTest : public test::EngineTest {};

// The player's car pulls away on the test level; the datagrams carry its speed and rpm.
TEST_F(DashboardFeedTest, ADashboardReadsTheCarsSpeedAndRpm) {
  Listener dash;
  ASSERT_GT(dash.Port(), 0);
  ASSERT_TRUE(engine->Scenes().LoadSceneNow("test_track"));
  ASSERT_TRUE(StartDashboardFeed(*engine, dash.Port()));
  Frames(2);
  CarController* car = GameController::Instance()->PlayerCar.Get();
  ASSERT_NE(car, nullptr);
  FloorIt floor;
  car->SetCarControl(&floor);
  Frames(150);  // 3 s at full throttle
  const auto packets = dash.Drain();
  car->SetCarControl(nullptr);
  // One a frame here (frames of 20 ms are longer than the feed's 1/60 s).
  ASSERT_GE(packets.size(), 140u);
  const auto& last = packets.back();
  ASSERT_EQ(last.size(), 96u);
  EXPECT_GT(car->CurrentSpeed(), 8.0f);
  EXPECT_NEAR(F32At(&last[12]), car->CurrentSpeed(), 0.01f);
  EXPECT_NEAR(F32At(&last[16]), car->EngineRPM(), 1.0f);
  EXPECT_GE(last[10], 2);  // a forward gear
  EXPECT_FLOAT_EQ(F32At(&last[48]), 1.0f);
  // Time runs on.
  EXPECT_GT(U32At(&last[0]), U32At(&packets.front()[0]));
}

TEST(DashboardFeedStart, NoPortNoFeedAndBadPortsRefused) {
  test::TempDir prefs;
  auto engine = test::MakeTestEngine(prefs);
  EXPECT_TRUE(StartDashboardFeed(*engine, 0));
  EXPECT_EQ(engine->Get<DashboardFeed>(), nullptr);
  EXPECT_FALSE(StartDashboardFeed(*engine, 70000));
}

}  // namespace
}  // namespace wf
