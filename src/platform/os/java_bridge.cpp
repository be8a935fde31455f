/*
 * Hands Java handles from one reference to another, emptying the source so that two references
 * never release the same handle.
 */
#include "platform/os/java_bridge.h"

namespace wf {

JavaRef& JavaRef::operator=(JavaRef&& o) noexcept {
  // Moving onto itself must not reach Reset(), which would release the handle being kept.
  if (this != &o) {
    Reset();
    bridge_ = o.bridge_;
    handle_ = o.handle_;
    o.bridge_ = nullptr;
    o.handle_ = nullptr;
  }
  return *this;
}

void JavaRef::Reset() {
  if (bridge_ && handle_) bridge_->Release(handle_);
  bridge_ = nullptr;
  handle_ = nullptr;
}

}  // namespace wf
