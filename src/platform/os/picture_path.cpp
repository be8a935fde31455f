/*
 * Builds the path for a new picture from the local time and a folder, creating the folder if
 * needed. No file is made here, so two calls within the same second give the same path unless the
 * first picture was written in between.
 */
#include "platform/os/picture_path.h"

#include <fmt/format.h>

#include <filesystem>

namespace wf {

namespace fs = std::filesystem;

std::string TimestampedPictureName(std::tm t) {
  return fmt::format("wreckfield-{:04}-{:02}-{:02}_{:02}-{:02}-{:02}.png", t.tm_year + 1900, t.tm_mon + 1,
                     t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

std::string NewPicturePath(const std::string& folder, std::time_t now) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return {};
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = TimestampedPictureName(local);
  // Cuts the four characters of ".png" so the counter lands before the extension: "...-09.png"
  // becomes "...-09-2.png".
  const std::string stem = name.substr(0, name.size() - 4);
  fs::path path = fs::path(folder) / name;
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n)
    path = fs::path(folder) / fmt::format("{}-{}.png", stem, n);
  return path.string();
}

}  // namespace wf
