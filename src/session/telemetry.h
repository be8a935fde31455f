// Telemetry: one JSON object per physics step and vehicle, one per line (JSON Lines), for
// tuning and for checking that a scripted run is deterministic. Keys, in this order:
//   t (game time of the step, s), frame, vehicle (object name), pos [x, y, z] (m, world),
//   speed (m/s), speedInHour (km/h or mph as the settings say), velocityAngle (deg),
//   rpm, gear, load (-1..1), steer (car steering angle, deg), grounded,
//   wheels: [ { name, rpm, grounded, forwardSlip, sidewaysSlip, slipNormalized,
//               temperature (0..1), surface (caption of the ground record, "" when none) } ]
// Vehicles that are not cars write null for rpm, gear, load and steer.
#pragma once

#include <fstream>
#include <string>

#include "platform/scene/engine.h"

namespace wf {

class VehicleController;

class TelemetryWriter : public Subsystem {
 public:
  /// Opens (truncates) the file; Ok() tells whether it could be opened.
  TelemetryWriter(Engine& engine, const std::string& path);
  ~TelemetryWriter() override;
  bool Ok() const { return ok_; }
  /// Flushes and closes the file; false when any line could not be written.
  bool Close();
  const std::string& Path() const { return path_; }
  /// Lines written so far.
  long long Lines() const { return lines_; }

  /// After every physics step (contact reports delivered): one line per live vehicle.
  void AfterFixedStep() override;
  void EndFrame() override;

  /// The line for one vehicle at the current step, without the newline.
  static std::string Line(Engine& engine, VehicleController& vehicle);

 private:
  Engine& engine_;
  std::string path_;
  std::ofstream out_;
  bool ok_ = false;
  bool failed_ = false;
  long long lines_ = 0;
};

/// Adds a telemetry writer to the engine, writing to `path`. False, with the reason in
/// `error`, when the file cannot be opened (the writer then writes nothing).
bool StartTelemetry(Engine& engine, const std::string& path, std::string* error = nullptr);

}  // namespace wf
