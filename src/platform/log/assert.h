// WF_ASSERT: a broken invariant of the code itself (a gear index past the gear table, a device
// without a control its layout always has), never bad data from a file or a player (those are
// reported and handled). Active when WF_ASSERTS is 1: debug builds and the builds the tests
// and CI run (see CMakeLists.txt, option WF_ASSERTS); compiled out of release builds, where
// the condition is not evaluated.
//
//   WF_ASSERT(index < ratios.size(), "gear index {0} of {1}", index, ratios.size());
//
// A failure logs the condition, the place and the message, then calls the handler: the default
// aborts, so the fault shows where it happens; a test may install one that throws.
#pragma once

#include <fmt/format.h>

#include <string>

#ifndef WF_ASSERTS
#define WF_ASSERTS 0
#endif

namespace wf {

using AssertHandler = void (*)(const char* condition, const char* file, int line, const std::string& message);

/// Replaces the failure handler; returns the previous one. nullptr restores the default.
AssertHandler SetAssertHandler(AssertHandler handler);

namespace detail {
[[gnu::cold]] void AssertFailed(const char* condition, const char* file, int line,
                                const std::string& message);
}  // namespace detail

}  // namespace wf

#if WF_ASSERTS
#define WF_ASSERT(condition, ...)     \
  ((condition) ? static_cast<void>(0) \
               : ::wf::detail::AssertFailed(#condition, __FILE__, __LINE__, ::fmt::format(__VA_ARGS__)))
#else
#define WF_ASSERT(condition, ...) static_cast<void>(sizeof(!(condition)))
#endif
