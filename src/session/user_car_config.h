// What a user car's car.json says about the things a model cannot: mass, engine, gearbox,
// which axles drive and steer, tyre grip, lamp colours and which materials take the body and rim paint.
// Every field is optional; a field of the wrong type refuses the whole file with one line
// naming the field, so a typo never gives a car that quietly drives wrong.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wf {

struct UserCarConfig {
  std::optional<float> mass;       ///< kg
  std::optional<float> maxTorque;  ///< N·m
  std::optional<float> maxRpm;
  std::vector<std::pair<float, float>> torqueCurve;  ///< (rpm, share of maxTorque)
  std::vector<float> gearRatios;
  std::optional<float> finalRatio;
  std::optional<bool> automatic;
  std::vector<std::string> driveAxles, steerAxles;  ///< axle letters ("F", "R", ...)
  std::optional<float> tyreGrip;                    ///< 1 is the sedan's tyres
  /// Lamp colours by kind ("head", "tail", "brake", "indicator", "reverse"), linear 0..1.
  std::vector<std::pair<std::string, std::array<float, 3>>> lampColours;
  std::vector<std::string> paintSlots;     ///< glTF material names
  std::vector<std::string> rimPaintSlots;  ///< the wheels' materials the rim colour paints
};

/// Reads a parsed car.json; false with `why` ("\"mass\" must be a positive number") when a
/// field has the wrong type or an impossible value.
bool ParseUserCarConfig(const nlohmann::json& j, UserCarConfig& out, std::string& why);

}  // namespace wf
