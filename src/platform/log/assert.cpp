/*
 * Logs a failed assertion, then hands it to one process-wide handler that can be replaced but is
 * never null.
 */
#include "platform/log/assert.h"

#include <cstdlib>

#include "platform/log/log.h"

namespace wf {
namespace {

void AbortHandler(const char*, const char*, int, const std::string&) { std::abort(); }

AssertHandler g_handler = &AbortHandler;

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  const AssertHandler previous = g_handler;
  g_handler = handler ? handler : &AbortHandler;
  return previous;
}

namespace detail {

void AssertFailed(const char* condition, const char* file, int line, const std::string& message) {
  // Logged first, because the default handler aborts and does not come back.
  log::Error("Assertion failed: {0} ({1}:{2}): {3}", condition, file, line, message);
  g_handler(condition, file, line, message);
}

}  // namespace detail
}  // namespace wf
