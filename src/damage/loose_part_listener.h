// A component that hears the contacts of the loose parts hanging from its body: a hit on a
// half-detached bumper is a hit on the vehicle too.
#pragma once

namespace wf {

struct Collision;

class LoosePartListener {
 public:
  virtual void OnLoosePartCollision(const Collision& collision) = 0;

 protected:
  ~LoosePartListener() = default;
};

}  // namespace wf
