// Persistent integer preferences ("car_selected", "CameraIndex", "Quality", ...).
//
// Kept in prefs.json in the user's config folder ($XDG_CONFIG_HOME/wreckfield or
// ~/.config/wreckfield). Writes are atomic (temporary file, flush, rename), so a game killed at
// any moment leaves either the previous or the new file, never a torn one. A corrupt file is
// reported, set aside as prefs.json.corrupt, and defaults are used; a value that does not fit
// an int is ignored. Temporary files of writers that died before renaming are removed at start.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace wf {

/// A preferences file is a few dozen keys; anything far larger is not one.
constexpr size_t kMaxPrefsBytes = size_t(1) << 20;

class PrefsStore {
 public:
  /// folder empty: the user's config folder. Reads the file at once.
  explicit PrefsStore(std::string folder = {});

  int GetInt(const std::string& key, int defaultValue = 0) const;
  void SetInt(const std::string& key, int value);
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key);
  void DeleteAll();
  /// Writes now if anything changed since the last write; false when the write failed
  /// (reported once per failure, the values stay in memory and the next flush retries).
  bool Flush();
  /// The engine calls this at the end of every frame.
  bool FlushIfDirty() { return dirty_ ? Flush() : true; }
  const std::string& FilePath() const { return path_; }
  /// The folder of the preference file; the player's other settings files sit beside it.
  const std::string& Folder() const { return folder_; }
  /// For tests and tools: reread the file.
  void Reload();

  /// The user's config folder for the game.
  static std::string DefaultFolder();

 private:
  std::string folder_;
  std::string path_;
  std::map<std::string, int> values_;
  bool dirty_ = false;
  bool lastWriteFailed_ = false;
};

}  // namespace wf
