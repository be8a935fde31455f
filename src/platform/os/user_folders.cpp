/*
 * Finds the desktop's pictures folder and makes time-stamped picture paths inside a given folder.
 * The folder lookup reads its variables through the function passed in, so it can run on values
 * other than the process environment.
 */
#include "platform/os/user_folders.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace wf {

namespace fs = std::filesystem;

std::string ReadEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string PicturesFolder(const EnvReader& env) {
  const std::string home = env("HOME");
  std::string config = env("XDG_CONFIG_HOME");
  // A relative config path counts as unset, and without a home there is then no file to read.
  if (config.empty() || config[0] != '/') config = home.empty() ? std::string() : home + "/.config";
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
      // XDG_PICTURES_DIR="$HOME/Pictures": a quoted absolute path or one under $HOME.
      const std::string key = "XDG_PICTURES_DIR=\"";
      // The size check makes sure the closing quote is not the opening one: a line ending right
      // after the key's own quote is skipped.
      if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
      std::string value = line.substr(key.size(), line.size() - key.size() - 1);
      if (value.rfind("$HOME", 0) == 0) {
        if (home.empty()) continue;
        // Drops the five characters of "$HOME": with home "/home/user", "$HOME/Pictures" becomes
        // "/home/user/Pictures".
        value = home + value.substr(5);
      }
      // "$HOME/" alone means the desktop has no pictures folder of its own.
      if (!value.empty() && value[0] == '/' && fs::path(value).lexically_normal() != fs::path(home + "/").lexically_normal())
        return fs::path(value).lexically_normal().string();
    }
  }
  // Reached when the file is absent or no line in it was accepted.
  return home.empty() ? std::string() : home + "/Pictures";
}

std::string TimestampedPictureName(std::tm t) {
  return fmt::format("wreckfield-{:04}-{:02}-{:02}_{:02}-{:02}-{:02}.png", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                     t.tm_hour, t.tm_min, t.tm_sec);
}

std::string NewPicturePath(const std::string& folder, std::time_t now) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return {};
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = TimestampedPictureName(local);
  const std::string stem = name.substr(0, name.size() - 4);
  fs::path path = fs::path(folder) / name;
  // The plain name is tried first, then "-2", "-3" and so on.
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n) path = fs::path(folder) / fmt::format("{}-{}.png", stem, n);
  return path.string();
}

}  // namespace wf
