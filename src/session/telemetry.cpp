/*
 * Writes the state of the live vehicles to a text file after each physics step. StartTelemetry
 * adds the writer to the engine as a subsystem; AfterFixedStep then appends the text that Line
 * makes, and EndFrame flushes it. ok_ tells whether the file was opened and failed_ whether a
 * later write broke; both gate the output and the result of Close.
 */
#include "session/telemetry.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include "platform/log/log.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/ground_config.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel.h"

namespace wf {

// Binary mode keeps each line end a single byte on Windows too, so that the files of two runs can
// be compared byte for byte.
TelemetryWriter::TelemetryWriter(Engine& engine, const std::string& path)
    : engine_(engine), path_(path), out_(path, std::ios::out | std::ios::trunc | std::ios::binary) {
  ok_ = static_cast<bool>(out_);
}

TelemetryWriter::~TelemetryWriter() {
  if (ok_ && out_.is_open()) out_.flush();
}

// The stream is tested after the flush and again after closing, because buffered data may fail
// only on its way to the disk. A second call finds the file closed and returns the same result.
bool TelemetryWriter::Close() {
  if (!ok_) return false;
  if (out_.is_open()) {
    out_.flush();
    if (!out_) failed_ = true;
    out_.close();
    if (out_.fail()) failed_ = true;
  }
  return !failed_;
}

std::string TelemetryWriter::Line(Engine& engine, VehicleController& vehicle) {
  using Json = nlohmann::ordered_json;
  const Vec3 p = vehicle.transform().Position();
  Json j;
  j["t"] = engine.GetTime().FixedTime();
  j["frame"] = engine.GetTime().FrameCount();
  j["vehicle"] = vehicle.object().Name();
  j["pos"] = Json::array({p.x, p.y, p.z});
  j["speed"] = vehicle.CurrentSpeed();
  j["speedInHour"] = vehicle.SpeedInHour();
  j["velocityAngle"] = vehicle.VelocityAngle();
  // Both branches write the same keys in the same order, so a reader finds the same columns for
  // every vehicle.
  if (auto* car = dynamic_cast<CarController*>(&vehicle)) {
    j["rpm"] = car->EngineRPM();
    j["gear"] = car->CurrentGear();
    j["load"] = car->EngineLoad();
    j["steer"] = car->CurrentSteerAngle;
  } else {
    j["rpm"] = nullptr;
    j["gear"] = nullptr;
    j["load"] = nullptr;
    j["steer"] = nullptr;
  }
  j["grounded"] = vehicle.VehicleIsGrounded();
  Json wheels = Json::array();
  for (const Ref<Wheel>& ref : vehicle.Wheels) {
    Wheel* w = ref.Get();
    // An empty reference is skipped, so the array can be shorter than the vehicle's wheel list.
    if (!w) continue;
    const GroundConfig* ground = w->CurrentGroundConfig();
    Json wj;
    wj["name"] = w->object().Name();
    wj["rpm"] = w->RPM();
    wj["grounded"] = w->IsGrounded();
    wj["forwardSlip"] = w->CurrentForwardSlip();
    wj["sidewaysSlip"] = w->CurrentSidewaysSlip();
    wj["slipNormalized"] = w->SlipNormalized();
    wj["temperature"] = w->WheelTemperature();
    wj["surface"] = ground ? ground->Caption : std::string();
    wheels.push_back(std::move(wj));
  }
  j["wheels"] = std::move(wheels);
  // Non-finite numbers become null; the text is otherwise a pure function of the state.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void TelemetryWriter::AfterFixedStep() {
  if (!ok_ || failed_) return;
  // Scene order, which is creation order: the same run lists its vehicles the same way.
  for (VehicleController* vehicle : FindObjectsOfType<VehicleController>()) {
    out_ << Line(engine_, *vehicle) << '\n';
    ++lines_;
  }
  // Once failed_ is set, the guard at the top returns early, so the error is logged once and not
  // at each step.
  if (!out_) {
    failed_ = true;
    log::Error("[Telemetry] Writing {0} failed; telemetry stops", path_);
  }
}

// One flush per frame costs less than one per line and still leaves the earlier frames in the file
// if the program ends abruptly.
void TelemetryWriter::EndFrame() {
  if (ok_ && !failed_) out_.flush();
}

bool StartTelemetry(Engine& engine, const std::string& path, std::string* error) {
  if (engine.Get<TelemetryWriter>()) {
    if (error) *error = "telemetry is already being written";
    return false;
  }
  // Cleared so that the message below quotes an error from this opening and not one left by an
  // earlier call.
  errno = 0;
  TelemetryWriter& writer = engine.AddSubsystem<TelemetryWriter>(engine, path);
  if (!writer.Ok()) {
    // The writer stays plugged in but inert.
    if (error)
      *error = "cannot open telemetry file " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  return true;
}

}  // namespace wf
