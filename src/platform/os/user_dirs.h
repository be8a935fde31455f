// The user's own folders on a desktop, after the XDG base-directory rules: each from its
// environment variable when that holds an absolute path, else the documented default under
// $HOME. Empty when neither is known (no HOME): callers then keep nothing on disk.
#pragma once

#include <string>

namespace wf {

/// $XDG_STATE_HOME/wreckfield or ~/.local/state/wreckfield: logs and crash reports.
std::string UserStateFolder();
/// $XDG_DATA_HOME/wreckfield or ~/.local/share/wreckfield: the player's own content.
std::string UserDataFolder();
/// The pictures folder named in user-dirs.dirs (XDG_PICTURES_DIR), or ~/Pictures.
std::string UserPicturesFolder();

}  // namespace wf
