/*
 * Drops one owner of a token and deletes it at zero; null is ignored.
 */
#include "platform/scene/ref.h"

namespace wf {

void ReleaseToken(LifeToken* t) {
  if (t && --t->refs == 0) delete t;
}

}  // namespace wf
