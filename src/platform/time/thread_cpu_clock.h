// CPU time the calling thread has used, for frame-cost figures that must not count the time a
// loaded machine spends running other processes. Where threads have no CPU clock (the
// browser's main thread) it falls back to wall time, which is what a frame costs there.
#pragma once

#include <chrono>
#include <ctime>

namespace wf {

inline double ThreadCpuSeconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace wf
