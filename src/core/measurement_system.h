#pragma once

namespace wf {

/// Unit of displayed speed.
enum MeasurementSystem { KM = 0, Mile = 1 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(MeasurementSystem) { return static_cast<int>(Mile); }

}  // namespace wf
