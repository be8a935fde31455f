#include "platform/os/crash_report.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <algorithm>
#include <cstring>
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace wf {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
namespace {

// Everything the handler touches is prepared beforehand: it may not allocate or lock.
int g_logFd = -1;
char g_logPath[1024] = {};
alignas(16) char g_altStack[64 * 1024];

void WriteText(int fd, const char* text) {
  if (fd < 0) return;
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV, a segmentation fault";
    case SIGBUS:
      return "SIGBUS, a bus error";
    case SIGILL:
      return "SIGILL, an illegal instruction";
    case SIGFPE:
      return "SIGFPE, an arithmetic error";
    case SIGABRT:
      return "SIGABRT, an abort";
  }
  return "a fatal signal";
}

void OnFatalSignal(int sig) {
  WriteText(g_logFd, "\n[fatal] the game stopped on ");
  WriteText(g_logFd, SignalName(sig));
  WriteText(g_logFd, "; backtrace:\n");
  void* frames[64];
  const int count = backtrace(frames, 64);
  if (g_logFd >= 0) backtrace_symbols_fd(frames, count, g_logFd);
  if (g_logFd < 0) backtrace_symbols_fd(frames, count, STDERR_FILENO);
  WriteText(STDERR_FILENO, "wreckfield: the game crashed (");
  WriteText(STDERR_FILENO, SignalName(sig));
  if (g_logFd >= 0) {
    WriteText(STDERR_FILENO, "); the log with the details is ");
    WriteText(STDERR_FILENO, g_logPath);
    WriteText(STDERR_FILENO, "\n");
  } else {
    WriteText(STDERR_FILENO, ")\n");
  }
  // Die of the same signal: the default action was restored when this handler was entered.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void InstallCrashReport(int logFd, const std::string& logPath) {
  g_logFd = logFd;
  const size_t n = std::min(logPath.size(), sizeof g_logPath - 1);
  std::memcpy(g_logPath, logPath.data(), n);
  g_logPath[n] = '\0';
  // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
  void* warm[2];
  backtrace(warm, 2);
  // A stack of its own, so that a stack overflow can still be reported.
  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &action, nullptr);
}

#else

void InstallCrashReport(int, const std::string&) {}

#endif

}  // namespace wf
