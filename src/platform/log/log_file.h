// The desktop game's log file: every logged line, time-stamped, in the user's state folder.
// Each run starts a fresh wreckfield.log and keeps the previous runs' files as wreckfield.1.log
// (the last run) to wreckfield.4.log; a run writes at most kMaxBytes, so a runaway message
// cannot fill the disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wf {

class LogFile {
 public:
  static constexpr int kKeptRuns = 4;
  static constexpr size_t kMaxBytes = 8u << 20;

  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  /// Rotates the folder's logs and opens a new one that receives every logged line from now
  /// on; false with the reason in `error` when the folder cannot be made or the file written.
  bool Open(const std::string& folder, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  /// The open file's descriptor, for writing from a signal handler (which may not allocate).
  int Descriptor() const { return fd_; }
  /// A time-stamped line in the file only (not on stderr): what the run is, for whoever reads
  /// the log later.
  void Note(std::string_view text);
  /// Appends text as it is (no time stamp), within the size limit.
  void Append(std::string_view text);

 private:
  int fd_ = -1;
  int sink_ = -1;
  // Unused in the browser, which keeps no log file.
  [[maybe_unused]] size_t written_ = 0;
  [[maybe_unused]] bool truncated_ = false;
  std::string path_;
};

}  // namespace wf
