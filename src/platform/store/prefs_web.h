// Preferences in the browser: the prefs folder is an IndexedDB-backed folder (emscripten's
// IDBFS, mounted and loaded by web/prefs_pre.js before the game starts); after each write the
// folder is copied to IndexedDB. Only the preference store uses this, in the web build.
#pragma once

namespace wf::web {

/// The folder the page mounts for preferences.
inline constexpr const char* kPrefsFolder = "/prefs";
/// Starts copying the prefs folder to IndexedDB. Asynchronous: a write during a copy in
/// flight is copied by a second pass; a failure is logged as an error and the game goes on.
void SyncPrefsToBrowserStorage();

}  // namespace wf::web
