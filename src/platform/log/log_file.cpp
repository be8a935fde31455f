/*
 * Rotates the numbered logs of earlier runs, opens a fresh file and registers a sink that stamps
 * each logged line and appends it through a raw descriptor. Appended bytes are counted; the first
 * text that would pass the limit is replaced by a closing note, and later text is dropped. Open
 * has to succeed first, since appending without a descriptor does nothing. The destructor removes
 * the sink before it closes the descriptor, so no line is sent to a closed file.
 */
#include "platform/log/log_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/log/log.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wf {
namespace {

#ifndef __EMSCRIPTEN__
std::string TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // strftime stops at whole seconds, so the remainder supplies the rest: 12345 ms leaves 345.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifndef _WIN32
  localtime_r(&seconds, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return fmt::format("{0}.{1:03d}", text, static_cast<int>(ms));
}

std::filesystem::path Numbered(const std::filesystem::path& folder, int run) {
  return folder / (run == 0 ? std::string("wreckfield.log") : fmt::format("wreckfield.{0}.log", run));
}
#endif

}  // namespace

LogFile::~LogFile() {
  if (sink_ >= 0) log::RemoveSink(sink_);
#ifndef __EMSCRIPTEN__
  if (fd_ >= 0) ::close(fd_);
#endif
}

bool LogFile::Open(const std::string& folder, std::string& error) {
#ifdef __EMSCRIPTEN__
  (void)folder;
  error = "no log file in the browser";
  return false;
#else
  if (folder.empty()) {
    error = "no state folder (HOME is not set)";
    return false;
  }
  std::error_code ec;
  const std::filesystem::path dir(folder);
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = fmt::format("cannot make {0}: {1}", folder, ec.message());
    return false;
  }
  // Oldest first, so each file moves into a free name.
  std::filesystem::remove(Numbered(dir, kKeptRuns), ec);
  // With four kept runs, .3 becomes .4, then .2 becomes .3, .1 becomes .2 and the unnumbered file
  // becomes .1.
  for (int run = kKeptRuns - 1; run >= 0; --run) {
    if (std::filesystem::exists(Numbered(dir, run), ec))
      std::filesystem::rename(Numbered(dir, run), Numbered(dir, run + 1), ec);
  }
  path_ = Numbered(dir, 0).string();
  // O_NOFOLLOW makes the open fail if the name is a symbolic link, and 0600 gives a newly created
  // file to its owner alone.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    error = fmt::format("cannot write {0}", path_);
    return false;
  }
  sink_ = log::AddSink([this](const LogLine& line) {
    Append(fmt::format("{0} [{1}] {2}\n", TimeStamp(), log::LevelName(line.level), line.text));
  });
  return true;
#endif
}

void LogFile::Note(std::string_view text) {
#ifndef __EMSCRIPTEN__
  Append(fmt::format("{0} [info] {1}\n", TimeStamp(), text));
#else
  (void)text;
#endif
}

void LogFile::Append(std::string_view text) {
#ifndef __EMSCRIPTEN__
  if (fd_ < 0 || truncated_) return;
  if (written_ + text.size() > kMaxBytes) {
    truncated_ = true;
    constexpr std::string_view kNote = "[the log reached its size limit; later lines are not kept]\n";
    // A failed write returns -1, which would become a huge count if converted to size_t.
    written_ += static_cast<size_t>(std::max<ssize_t>(0, ::write(fd_, kNote.data(), kNote.size())));
    return;
  }
  // write may take only part of the text, so the loop sends the rest; an error drops what remains.
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n <= 0) return;
    written_ += static_cast<size_t>(n);
    text.remove_prefix(static_cast<size_t>(n));
  }
#else
  (void)text;
#endif
}

}  // namespace wf
