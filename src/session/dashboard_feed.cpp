/*
 * Turns the motion and controls of the player's car into fixed-size dashboard datagrams. Each
 * physics step differentiates the body's velocity into smoothed g-forces, which stay in the feed
 * until a frame is due to send. EndFrame then gathers the other readings from the car, has them
 * encoded and passes the bytes to the UDP sender. If the socket did not open, EndFrame returns at
 * once, though the g-forces are still computed.
 */
#include "session/dashboard_feed.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/settings.h"
#include "platform/log/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "session/game_controller.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel.h"

namespace wf {
namespace {

constexpr uint16_t kFlagKm = 16384;
constexpr uint32_t kLightHandBrake = 1u << 2;
constexpr float kGravity = 9.81f;

// Appends fields at a running offset, low byte first whatever the host's byte order. Nothing
// checks the end of the buffer, so the field sizes written must add up to kDashboardPacketSize.
class Writer {
 public:
  explicit Writer(std::array<uint8_t, kDashboardPacketSize>& out) : out_(out) {}
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void U16(uint16_t v) {
    out_[at_++] = static_cast<uint8_t>(v);
    out_[at_++] = static_cast<uint8_t>(v >> 8);
  }
  void U8(uint8_t v) { out_[at_++] = v; }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  /// `size` bytes, NUL-padded; the text is cut to leave room for one NUL.
  void Text(const std::string& s, size_t size) {
    // Text skips over its padding without writing it, so the buffer must start zeroed. With size
    // 4, at most three characters are copied.
    const size_t n = std::min(s.size(), size - 1);
    std::memcpy(&out_[at_], s.data(), n);
    at_ += size;
  }

 private:
  std::array<uint8_t, kDashboardPacketSize>& out_;
  size_t at_ = 0;
};

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

std::array<uint8_t, kDashboardPacketSize> EncodeDashboardPacket(const DashboardReadout& r, int32_t id) {
  std::array<uint8_t, kDashboardPacketSize> out{};
  Writer w(out);
  w.U32(r.timeMs);
  w.Text(r.car, 4);
  w.U16(r.metric ? kFlagKm : 0);
  // Shifts the gear so that reverse fits an unsigned byte: -1 becomes 0, neutral 1, third gear 4.
  w.U8(static_cast<uint8_t>(std::clamp(r.gear + 1, 0, 255)));
  w.U8(0);  // player id: none
  w.F32(Finite(r.speed));
  w.F32(Finite(r.rpm));
  for (int i = 0; i < 5; ++i) w.F32(0);  // turbo, engine temperature, fuel, oil pressure and temperature
  w.U32(kLightHandBrake);
  w.U32(r.handBrake ? kLightHandBrake : 0);
  // Finite must come before the clamp, since std::clamp lets NaN through.
  w.F32(std::clamp(Finite(r.throttle), 0.0f, 1.0f));
  w.F32(std::clamp(Finite(r.brake), 0.0f, 1.0f));
  w.F32(std::clamp(Finite(r.clutch), 0.0f, 1.0f));
  w.Text(fmt::format("G {0:.2f} {1:.2f}", Finite(r.lateralG), Finite(r.longitudinalG)), 16);
  w.Text(fmt::format("SLIP {0:.2f}", Finite(r.slip)), 16);
  w.U32(static_cast<uint32_t>(id));
  return out;
}

DashboardFeed::DashboardFeed(Engine& engine, uint16_t port) : engine_(engine) {
  std::string error;
  if (!sender_.Open(port, error)) log::Error("[DashboardFeed] No live feed on port {0}: {1}", port, error);
}

void DashboardFeed::AfterFixedStep() {
  GameController* gc = GameController::Instance();
  CarController* car = gc ? gc->PlayerCar.Get() : nullptr;
  const RigidBody* rb = car ? car->RB() : nullptr;
  if (!rb) {
    // Forces the next step with a body to store only its velocity, so no g-force spike comes from
    // differencing across the gap.
    haveVelocity_ = false;
    return;
  }
  const Vec3 v = rb->Velocity();
  const float dt = engine_.GetTime().FixedDeltaTime();
  if (haveVelocity_ && dt > 0) {
    const Vec3 a = (v - lastVelocity_) / dt;
    const Transform& t = car->transform();
    // A light filter: one step's contact spikes are not what a gauge should show.
    const float lat = Vec3::Dot(a, t.Right()) / kGravity, lon = Vec3::Dot(a, t.Forward()) / kGravity;
    // Each step closes 30% of the gap: from 0, a steady 1 g reads 0.3, 0.51, then 0.657.
    lateralG_ += 0.3f * (lat - lateralG_);
    longitudinalG_ += 0.3f * (lon - longitudinalG_);
  }
  lastVelocity_ = v;
  haveVelocity_ = true;
}

void DashboardFeed::EndFrame() {
  if (!Ok()) return;
  const double now = engine_.GetTime().TimeD();
  // The negative start value lets the first packet go at once. The small tolerance keeps rounding
  // from delaying a packet by a whole frame.
  if (lastSent_ >= 0 && now - lastSent_ < 1.0 / kRateHz - 1e-6) return;
  GameController* gc = GameController::Instance();
  CarController* car = gc ? gc->PlayerCar.Get() : nullptr;
  if (!car) return;
  DashboardReadout r;
  r.timeMs = static_cast<uint32_t>(now * 1000.0);
  // Keeps the first three letters, skipping digits and punctuation: "B-17 Van" gives "BVA".
  for (char c : car->object().Name())
    if (std::isalpha(static_cast<unsigned char>(c)) && r.car.size() < 3)
      r.car += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  r.speed = car->CurrentSpeed();
  r.rpm = car->EngineRPM();
  r.gear = car->CurrentGear();
  r.throttle = car->CurrentAcceleration;
  r.brake = car->CurrentBrake;
  r.clutch = car->InChangeGear() ? 1.0f : 0.0f;
  r.handBrake = car->InHandBrake();
  const GameSettings* settings = B::GameSettings();
  r.metric = !settings || settings->EnumMeasurementSystem == KM;
  for (const Ref<Wheel>& w : car->Wheels)
    if (w) r.slip = std::max(r.slip, w->SlipNormalized());
  r.lateralG = lateralG_;
  r.longitudinalG = longitudinalG_;
  const auto packet = EncodeDashboardPacket(r, 0);
  if (sender_.Send(packet.data(), packet.size())) ++sent_;
  // Set even when the send fails, so a failed packet is dropped and the next waits its full
  // interval.
  lastSent_ = now;
}

bool StartDashboardFeed(Engine& engine, int port) {
  // No port means the feed was not asked for, which counts as success.
  if (port <= 0) return true;
  if (port > 65535) {
    log::Error("[DashboardFeed] {0} is not a port", port);
    return false;
  }
  return engine.AddSubsystem<DashboardFeed>(engine, static_cast<uint16_t>(port)).Ok();
}

}  // namespace wf
