// Runs before the game starts: the preferences folder is kept in IndexedDB. Mount it and load
// what an earlier visit stored before main() reads the preferences; when IndexedDB is not
// available (private windows of some browsers) the folder stays in memory for this visit.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  Module.wfPrefs = Module.wfPrefs || {syncing: false, again: false, synced: 0, failed: 0, error: '', loaded: false};
  FS.mkdir('/prefs');
  try {
    FS.mount(IDBFS, {}, '/prefs');
  } catch (e) {
    console.error('Preferences kept in memory only: ' + e);
    return;
  }
  addRunDependency('wf-prefs');
  FS.syncfs(true, function (err) {
    if (err) console.error('Stored preferences could not be read: ' + err);
    else Module.wfPrefs.loaded = true;
    removeRunDependency('wf-prefs');
  });
});
