#include "platform/log/assert.h"

#include <gtest/gtest.h>

#include <string>

namespace wf {
namespace {

struct AssertHit {
  std::string condition, message;
};

void Throw(const char* condition, const char*, int, const std::string& message) {
  throw AssertHit{condition, message};
}

// Tests and CI run with invariant checks on; a build that silently dropped them would let the
// checks below pass vacuously, so the first case insists they are there.
TEST(Assert, FailingConditionReachesTheHandlerWithItsTextAndMessage) {
  ASSERT_EQ(WF_ASSERTS, 1) << "WF_ASSERT must be active in the build the tests run";
  const AssertHandler previous = SetAssertHandler(&Throw);
  int formatted = 0;
  auto count = [&] { return ++formatted; };
  try {
    WF_ASSERT(1 + 1 == 2, "never formatted {0}", count());
    EXPECT_EQ(formatted, 0) << "a holding condition must not format its message";
    const int gear = 9;
    WF_ASSERT(gear < 6, "gear {0} outside a table of {1}", gear, 6);
    ADD_FAILURE() << "a failing WF_ASSERT returned";
  } catch (const AssertHit& hit) {
    EXPECT_EQ(hit.condition, "gear < 6");
    EXPECT_EQ(hit.message, "gear 9 outside a table of 6");
  }
  SetAssertHandler(previous);
}

}  // namespace
}  // namespace wf
