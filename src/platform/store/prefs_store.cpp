#include "platform/store/prefs_store.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/log/log.h"
#include "platform/store/json_value.h"
#include "platform/store/prefs_web.h"
#include "platform/store/text_file.h"

namespace wf {

// A variable that is set but empty counts as unset. With neither variable usable, the folder is
// relative to the working directory.
std::string PrefsStore::DefaultFolder() {
#ifdef __EMSCRIPTEN__
  return web::kPrefsFolder;
#endif
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/wreckfield";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/wreckfield";
  return ".wreckfield";
}

namespace {

constexpr const char* kTempInfix = ".tmp.";

// A writer killed between creating its temporary file and renaming it leaves the file behind;
// the process id in its name tells whether that writer still runs.
void RemoveDeadWritersTempFiles(const std::string& folder, const std::string& path) {
  const std::string base = std::filesystem::path(path).filename().string() + kTempInfix;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, base.size(), base) != 0) continue;
    const std::string pid = name.substr(base.size());
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
#ifndef _WIN32
    const long id = std::strtol(pid.c_str(), nullptr, 10);
    // A live writer (kill succeeds or is merely not permitted) keeps its file.
    if (id > 0 && id != static_cast<long>(::getpid()) &&
        (::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM))
      continue;
#endif
    std::error_code rmError;
    std::filesystem::remove(it->path(), rmError);
  }
}

}  // namespace

PrefsStore::PrefsStore(std::string folder) : folder_(folder.empty() ? DefaultFolder() : std::move(folder)) {
  path_ = folder_ + "/prefs.json";
  RemoveDeadWritersTempFiles(folder_, path_);
  Reload();
}

void PrefsStore::Reload() {
  values_.clear();
  dirty_ = false;
  std::string text, why;
  const TextFileStatus status = ReadTextFile(path_, text, why, kMaxPrefsBytes);
  if (status == TextFileStatus::Missing) return;
  if (status == TextFileStatus::NotRegular || status == TextFileStatus::ReadError) {
    // Not ours to move aside (a FIFO, a folder, no permission): defaults, and writes will fail.
    log::Warning("Preferences file {0}: {1}; using defaults", path_, why);
    return;
  }
  nlohmann::json j = status == TextFileStatus::Ok ? nlohmann::json::parse(text, nullptr, false)
                                                  : nlohmann::json(nlohmann::json::value_t::discarded);
  bool ok = j.is_object();
  if (ok) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!it->is_number_integer()) {
        ok = false;
        break;
      }
      // A number that does not fit is not a preference this game wrote: as if absent.
      int v = 0;
      if (std::string range; jsonv::ReadInt(*it, v, range))
        values_[it.key()] = v;
      else
        log::Warning("Preferences file {0}: '{1}' {2}; ignored", path_, it.key(), range);
    }
  }
  if (!ok) {
    values_.clear();
    const std::string aside = path_ + ".corrupt";
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    log::Warning("Preferences file {0} is corrupt; set aside as {1}, using defaults", path_, aside);
  }
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void PrefsStore::SetInt(const std::string& key, int value) {
  auto it = values_.find(key);
  // Storing an equal value causes no disk write, but a key not yet present is always stored, even
  // with a caller's default value.
  if (it != values_.end() && it->second == value) return;
  values_[key] = value;
  dirty_ = true;
}

void PrefsStore::DeleteKey(const std::string& key) {
  if (values_.erase(key)) dirty_ = true;
}

void PrefsStore::DeleteAll() {
  if (!values_.empty()) dirty_ = true;
  values_.clear();
}

bool PrefsStore::Flush() {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : values_) j[k] = v;
  const std::string text = j.dump(2) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // A name of this process's own: two running games writing at once must not rename each
  // other's half-written file.
#ifndef _WIN32
  const std::string tmp = path_ + kTempInfix + std::to_string(static_cast<long>(::getpid()));
#else
  const std::string tmp = path_ + ".tmp";
#endif
  bool ok = false;
#ifndef _WIN32
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it the preferences file.
    ok = done == text.size() && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(tmp.c_str(), path_.c_str()) == 0;
    if (ok) {
      const int dir = ::open(folder_.c_str(), O_RDONLY);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
    }
  }
#else
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    ok = static_cast<bool>(out);
  }
  ok = ok && std::rename(tmp.c_str(), path_.c_str()) == 0;
#endif
  if (!ok) {
    // Once per run of failures, not once per frame while the disk stays full.
    if (!lastWriteFailed_) log::Error("Could not write preferences to {0}: {1}", path_, std::strerror(errno));
    lastWriteFailed_ = true;
    std::remove(tmp.c_str());
    return false;
  }
  dirty_ = false;
  lastWriteFailed_ = false;
#ifdef __EMSCRIPTEN__
  // The file lives in memory until the page copies the folder to IndexedDB.
  if (folder_ == web::kPrefsFolder) web::SyncPrefsToBrowserStorage();
#endif
  return true;
}

}  // namespace wf
