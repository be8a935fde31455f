// What the player and the developers get when the game dies of a fatal signal (a segmentation
// fault, bus error, illegal instruction, arithmetic trap or abort): the signal and a backtrace
// written into the log file, and one line on stderr telling where that log is. The process then
// ends by the same signal, so its exit status and any core dump are what they would have been.
#pragma once

#include <string>

namespace wf {

/// Installs the handlers. `logFd` is the open log file (or -1 for stderr only); `logPath` is
/// named in the message. Later calls replace the earlier log.
void InstallCrashReport(int logFd, const std::string& logPath);

}  // namespace wf
