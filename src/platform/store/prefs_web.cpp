#include "platform/store/prefs_web.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/log/log.h"

namespace {
bool g_lastSyncFailed = false;
}

// Called by the page when a copy to IndexedDB ends; reported once per run of failures.
// The page's console has the browser's own message.
extern "C" EMSCRIPTEN_KEEPALIVE void wf_web_prefs_synced(int ok) {
  if (!ok && !g_lastSyncFailed)
    wf::log::Error(
        "Could not store the preferences in the browser's storage; they last until the page closes");
  g_lastSyncFailed = !ok;
}

namespace wf::web {

// The JavaScript inside EM_JS is not C++: the formatter would break its operators.
// clang-format off
EM_JS(void, wf_prefs_sync_js, (), {
  var state = Module.wfPrefs || (Module.wfPrefs = {syncing: false, again: false, synced: 0, failed: 0, error: ""});
  if (state.syncing) { state.again = true; return; }
  state.syncing = true;
  var done = function(err) {
    state.syncing = false;
    if (err) {
      state.failed++;
      state.error = String(err && (err.message || err.name || err.code || err));
      console.error('Preferences not stored in IndexedDB: ' + state.error);
      Module._wf_web_prefs_synced(0);
    } else {
      state.synced++;
      Module._wf_web_prefs_synced(1);
    }
    if (state.again) { state.again = false; _wf_prefs_sync_js(); }
  };
  try { FS.syncfs(false, done); } catch (e) { done(e); }
});
// clang-format on

void SyncPrefsToBrowserStorage() { wf_prefs_sync_js(); }

}  // namespace wf::web

#else

namespace wf::web {
void SyncPrefsToBrowserStorage() {}
}  // namespace wf::web

#endif  // __EMSCRIPTEN__
