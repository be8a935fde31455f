#include "platform/os/user_dirs.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace wf {
namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && home[0] == '/' ? std::string(home) : std::string();
}

/// The variable when it is set to an absolute path (relative ones are to be ignored), else
/// `fallback` under the home folder.
std::string BaseFolder(const char* variable, std::string_view fallback) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  const std::string home = Home();
  return home.empty() ? std::string() : home + "/" + std::string(fallback);
}

std::string Under(const std::string& base) { return base.empty() ? base : base + "/wreckfield"; }

/// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: only "$HOME/..." or absolute values
/// are taken, as the format allows no other expansion.
std::string PicturesFromUserDirs(const std::string& home) {
  std::ifstream in(BaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(kKey, 0) != 0 || line.size() < kKey.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value.rfind("$HOME/", 0) == 0 && !home.empty()) return home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

}  // namespace

std::string UserStateFolder() { return Under(BaseFolder("XDG_STATE_HOME", ".local/state")); }
std::string UserDataFolder() { return Under(BaseFolder("XDG_DATA_HOME", ".local/share")); }

std::string UserPicturesFolder() {
  const std::string home = Home();
  std::string dir = PicturesFromUserDirs(home);
  if (dir.empty() && !home.empty()) dir = home + "/Pictures";
  return dir;
}

}  // namespace wf
