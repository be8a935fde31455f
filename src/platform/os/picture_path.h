// New picture files in a folder (the user's pictures folder, user_dirs.h), named from the
// time alone: nothing a player typed ends up in a path.
#pragma once

#include <ctime>
#include <string>

namespace wf {

/// "wreckfield-2027-01-03_17-05-09.png" for that local time.
std::string TimestampedPictureName(std::tm local);

/// A path in `folder` for a new picture taken at `now`: the time-stamped name, with "-2",
/// "-3", ... added when a file of that name exists already. Creates the folder; empty when
/// it cannot.
std::string NewPicturePath(const std::string& folder, std::time_t now);

}  // namespace wf
