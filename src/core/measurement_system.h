#pragma once

namespace wf {

/// Unit of displayed speed.
enum MeasurementSystem { KM = 0, Mile = 1 };

}  // namespace wf
