// A live feed of the player's car for dashboard programs that run beside the game: speed, rpm,
// gear, pedals, the largest wheel slip and the g-forces, sent 60 times a second as UDP
// datagrams to a port on the loopback address. The datagram is the 96-byte layout that sim
// dashboards read for driving games (known as the OutGauge layout): the slip and g-forces, which
// that layout has no fields for, go into its two display texts. Off unless asked for
// (`--telemetry-udp PORT`, or the preference "TelemetryUdpPort").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/math/vec.h"
#include "platform/os/udp_sender.h"
#include "platform/scene/engine.h"

namespace wf {

/// What a dashboard shows of a car.
struct DashboardReadout {
  uint32_t timeMs = 0;
  /// Three letters naming the car.
  std::string car;
  float speed = 0;  ///< m/s
  float rpm = 0;
  /// -1 reverse, 0 neutral, 1.. forward.
  int gear = 0;
  float throttle = 0, brake = 0, clutch = 0;  ///< 0..1
  bool handBrake = false;
  /// The player reads km/h (else mph).
  bool metric = true;
  /// Largest normalised slip of the car's wheels, 0..1 and beyond.
  float slip = 0;
  /// Acceleration in the car's frame, g: sideways (positive right) and along (positive forwards).
  float lateralG = 0, longitudinalG = 0;
};

inline constexpr size_t kDashboardPacketSize = 96;

/// The datagram, little-endian: time (ms), car (4 chars), flags (16384: km/h), gear (0 R,
/// 1 N, 2 first...), player id, speed (m/s), rpm, turbo, engine and oil temperature, fuel, oil
/// pressure, dash lights available and on (4: hand brake), throttle, brake, clutch, two
/// 16-character displays ("G -0.42 0.85" sideways and along, "SLIP 0.12"), and `id`.
std::array<uint8_t, kDashboardPacketSize> EncodeDashboardPacket(const DashboardReadout& r, int32_t id);

class DashboardFeed : public Subsystem {
 public:
  static constexpr float kRateHz = 60.0f;

  /// Opens the socket; Ok() tells whether it could be opened (the reason is logged).
  DashboardFeed(Engine& engine, uint16_t port);
  bool Ok() const { return sender_.IsOpen(); }
  /// Packets sent so far.
  long long Sent() const { return sent_; }

  /// The car's acceleration from its velocity change over the step.
  void AfterFixedStep() override;
  /// A packet when 1/kRateHz of game time has passed since the last one.
  void EndFrame() override;

 private:
  Engine& engine_;
  UdpSender sender_;
  long long sent_ = 0;
  double lastSent_ = -1;
  Vec3 lastVelocity_;
  bool haveVelocity_ = false;
  float lateralG_ = 0, longitudinalG_ = 0;
};

/// Adds the feed to the engine when `port` is not 0; false (with a logged reason) when the
/// socket could not be opened.
bool StartDashboardFeed(Engine& engine, int port);

}  // namespace wf
