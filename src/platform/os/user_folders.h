// Where a player's own files go: the pictures folder of the desktop's user folders, and
// file names made from the time alone (nothing a player typed ends up in a path).
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace wf {

/// Reads an environment variable; empty when unset.
using EnvReader = std::function<std::string(const char* name)>;
/// The process environment.
std::string ReadEnv(const char* name);

/// The user's pictures folder: XDG_PICTURES_DIR from the user-dirs.dirs file in the config
/// folder ($XDG_CONFIG_HOME or ~/.config) when it names an absolute path or one under
/// $HOME, else ~/Pictures. Empty when there is no home folder to start from.
std::string PicturesFolder(const EnvReader& env = ReadEnv);

/// "wreckfield-2027-01-03_17-05-09.png" for that local time.
std::string TimestampedPictureName(std::tm local);

/// A path in `folder` for a new picture taken at `now`: the time-stamped name, with "-2",
/// "-3", ... added when a file of that name exists already. Creates the folder; empty when
/// it cannot.
std::string NewPicturePath(const std::string& folder, std::time_t now);

}  // namespace wf
