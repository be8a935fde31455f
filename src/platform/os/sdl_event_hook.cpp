/*
 * Keeps one process-wide list of callbacks and runs them in the order added for each event. A
 * dispatch counter lets hooks add or remove hooks, or dispatch again, while the list is being
 * walked.
 */
#include "platform/os/sdl_event_hook.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace wf {

namespace {
struct Hook {
  int id;
  SdlEventHook fn;
};
std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}
int g_nextHook = 1;
int g_dispatching = 0;
}  // namespace

int AddSdlEventHook(SdlEventHook hook) {
  const int id = g_nextHook++;
  Hooks().push_back({id, std::move(hook)});
  return id;
}

void RemoveSdlEventHook(int id) {
  auto& hooks = Hooks();
  for (auto& h : hooks) {
    // Only emptied here: erasing during a dispatch would shift later hooks under the loop's index.
    if (h.id == id) h.fn = nullptr;
  }
  if (g_dispatching == 0) {
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const Hook& h) { return !h.fn; }), hooks.end());
  }
}

void DispatchSdlEvent(const SDL_Event& event) {
  auto& hooks = Hooks();
  ++g_dispatching;
  // Fixed before the loop, so hooks added by a hook first run on the next event.
  const size_t n = hooks.size();
  for (size_t i = 0; i < n && i < hooks.size(); ++i) {
    if (hooks[i].fn) {
      // Calls a copy, because the hook may remove itself or grow the vector, which moves its
      // entries.
      SdlEventHook fn = hooks[i].fn;
      fn(event);
    }
  }
  // The outermost dispatch alone sweeps out emptied entries.
  if (--g_dispatching == 0) {
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const Hook& h) { return !h.fn; }), hooks.end());
  }
}

}  // namespace wf
